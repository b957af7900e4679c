#include "stringgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <utility>

// Tells the grid which editor is open, so it can commit it on demand.
class GridItemDelegate : public QStyledItemDelegate
{
public:
    explicit GridItemDelegate(StringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_grid->m_editor = editor;
        return editor;
    }

private:
    StringGrid* m_grid;
};

void StringGrid::commitEdit()
{
    if (QWidget* editor = m_editor.data()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_editor.clear();
    }
}

StringGrid::StringGrid(QWidget* parent) : QTableView(parent), m_model(new GridModel(5, this))
{
    setModel(m_model);
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new GridItemDelegate(this));
    setUpFrozenView();
    setRowHeights(19);
    setDefaultColWidth(64);
    applyWidths();

    // A change of the row or column count is no move of the current cell by
    // the user or the program.
    connect(m_model, &GridModel::reshaping, this, [this] { m_silent = true; });
    connect(m_model, &GridModel::reshaped, this, [this] {
        applyWidths();
        ensureCurrentCell();
        m_silent = false;
    });
    connect(m_model, &GridModel::colWidthChanged, this, [this](int col, int width) {
        if (columnWidth(col) != width)
            setColumnWidth(col, width);
        updateFrozenView();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        m_model->setColWidth(logical, size);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &StringGrid::snapSidewaysScroll);

    // Keyboard and program moves of the current cell run the click; a mouse
    // selection runs it on release.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_silent || m_mouseSelecting || !current.isValid() || m_model->isHiddenCol(current.column()))
                    return;
                if (current.row() == previous.row() && current.column() == previous.column())
                    return;
                Q_EMIT gridClick();
            });
}

void StringGrid::applyWidths()
{
    for (int c = 0; c < m_model->cols(); ++c)
        if (columnWidth(c) != m_model->colWidth(c))
            setColumnWidth(c, m_model->colWidth(c));
    updateFrozenView();
}

void StringGrid::ensureCurrentCell()
{
    // Like the classic grids, a grid with data rows always has a current
    // cell, at first the top-left non-fixed one.
    const int first = reachableColNear(fixedCols());
    if (!currentIndex().isValid() && m_model->rows() > 1 && first >= 0) {
        const QScopedValueRollback<bool> silent(m_silent, true);
        selectionModel()->setCurrentIndex(m_model->index(0, first), QItemSelectionModel::ClearAndSelect);
    }
}

int StringGrid::reachableColNear(int col) const
{
    const auto reachable = [this](int c) { return c >= fixedCols() && c < colCount() && !m_model->isHiddenCol(c); };
    for (int c = qMin(col, colCount() - 1); c >= fixedCols(); --c)
        if (reachable(c))
            return c;
    for (int c = qMax(col, fixedCols()); c < colCount(); ++c)
        if (reachable(c))
            return c;
    return -1;
}

void StringGrid::setFixedCols(int cols)
{
    m_model->setFixedCols(cols);
    ensureCurrentCell();
    updateFrozenView();
}

void StringGrid::setRowHeights(int height)
{
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(height);
    m_frozen->verticalHeader()->setMinimumSectionSize(0);
    m_frozen->verticalHeader()->setDefaultSectionSize(height);
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->horizontalHeader()->setFixedHeight(height);
    updateFrozenView();
}

void StringGrid::setCellsEditable(bool on)
{
    m_model->setCellsEditable(on);
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

int StringGrid::row() const
{
    const int r = currentIndex().row();
    return r < 0 ? 1 : r + 1;
}

int StringGrid::col() const
{
    const int c = currentIndex().column();
    return c < 0 ? fixedCols() : c;
}

void StringGrid::setRow(int row)
{
    if (row >= 1 && row < rowCount() && row != currentIndex().row() + 1)
        setCurrentIndex(m_model->index(row - 1, col()));
}

void StringGrid::setCol(int col)
{
    if (col >= fixedCols() && col < colCount() && !m_model->isHiddenCol(col) && col != currentIndex().column())
        setCurrentIndex(m_model->index(row() - 1, col));
}

GridRect StringGrid::selection() const
{
    const QItemSelection sel = selectionModel()->selection();
    if (sel.isEmpty())
        return {col(), row(), col(), row()};
    const QItemSelectionRange& r = sel.first();
    return {r.left(), r.top() + 1, r.right(), r.bottom() + 1};
}

void StringGrid::setSelection(const GridRect& rect)
{
    selectionModel()->setCurrentIndex(m_model->index(rect.top - 1, rect.left), QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(m_model->index(rect.top - 1, rect.left),
                                            m_model->index(rect.bottom - 1, rect.right)),
                             QItemSelectionModel::ClearAndSelect);
}

void StringGrid::swapRows(int a, int b)
{
    commitEdit();
    m_model->swapRows(a, b);
}

void StringGrid::moveRow(int from, int to)
{
    commitEdit();
    m_model->moveRow(from, to);
}

QPoint StringGrid::cellAt(const QPoint& viewportPos) const
{
    const int r = rowAt(viewportPos.y());
    const int c = viewportPos.x() >= 0 && viewportPos.x() < frozenWidth() ? m_frozen->columnAt(viewportPos.x())
                                                                          : columnAt(viewportPos.x());
    if (r < 0 || c < 0)
        return {-1, -1};
    return {c, r + 1};
}

QRect StringGrid::cellRect(int col, int row) const
{
    if (col < fixedCols())
        return m_frozen->visualRect(m_model->index(row - 1, col));
    return visualRect(m_model->index(row - 1, col));
}

QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (next.isValid() && next.column() < fixedCols())
        next = m_model->index(next.row(), fixedCols());
    // The toolkit passes over disabled cells; this holds even where it would
    // find no other cell on the row.
    if (next.isValid() && m_model->isHiddenCol(next.column())) {
        const int col = reachableColNear(next.column());
        next = col >= 0 ? m_model->index(next.row(), col) : currentIndex();
    }
    return next;
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A program (or the toolkit, for a selection that ends there) made a
    // hidden cell current: the nearest cell the user can see takes its place,
    // so that nothing typed next goes where nobody sees it.
    if (current.isValid() && m_model->isHiddenCol(current.column())) {
        const int col = reachableColNear(current.column());
        if (col >= 0) {
            const QModelIndex target = m_model->index(current.row(), col);
            // Back where it was: no move, so no click.
            const QScopedValueRollback<bool> silent(m_silent, m_silent || target == previous);
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
            if (previous.isValid())
                update(previous);
            return;
        }
    }
    QTableView::currentChanged(current, previous);
}

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    Q_EMIT gridKeyDown(event, &handled);
    if (handled) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT gridMouseDown(event);
    const QPoint cell = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && cell.y() >= 1 && cell.x() >= 0 && cell.x() < fixedCols()) {
        // A press on a fixed cell starts dragging its row.
        m_dragFromRow = m_rowMoving ? cell.y() : -1;
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // Only the left button selects a cell (and so runs the click).
        event->accept();
        return;
    }
    m_mouseSelecting = cell.y() >= 1;
    QTableView::mousePressEvent(event);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The toolkit reports the second press of a double click as a double
    // click; in a grid that edits no cells it is a press like the first.
    if (!m_model->cellsEditable()) {
        mousePressEvent(event);
        return;
    }
    Q_EMIT gridMouseDown(event);
    QTableView::mouseDoubleClickEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragFromRow >= 1) {
        const int to = cellAt(event->position().toPoint()).y();
        const int from = m_dragFromRow;
        m_dragFromRow = -1;
        if (to >= 1)
            moveRow(from, to);
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
    if (m_mouseSelecting) {
        m_mouseSelecting = false;
        Q_EMIT gridClick();
    }
}

void StringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // The fixed columns stay in view whenever the cell fits beside them, as
    // in the classic grids; scroll sideways only when it does not.
    if (!index.isValid())
        return;
    int right = 0;
    for (int c = 0; c <= index.column(); ++c)
        right += isColumnHidden(c) ? 0 : columnWidth(c);
    if (right <= viewport()->width()) {
        horizontalScrollBar()->setValue(0);
        return;
    }
    // A cell scrolled in from the left lands beside the fixed columns, not
    // under them.
    const int col = index.column();
    if (col >= fixedCols() && columnViewportPosition(col) < frozenWidth())
        horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(col) - frozenWidth());
}

QList<int> StringGrid::scrollStops() const
{
    QList<int> stops;
    const int fixedEdge = frozenWidth();
    for (int c = fixedCols(); c < colCount(); ++c)
        if (!isColumnHidden(c) && columnWidth(c) > 0)
            stops << horizontalHeader()->sectionPosition(c) - fixedEdge;
    return stops;
}

void StringGrid::snapSidewaysScroll(int value)
{
    const int previous = std::exchange(m_lastSidewaysScroll, value);
    if (fixedCols() == 0 || value == 0)
        return;
    const QList<int> stops = scrollStops();
    if (stops.contains(value))
        return;
    // Onwards in the direction the user scrolls.
    int snapped = value > previous ? horizontalScrollBar()->maximum() : 0;
    for (int stop : stops) {
        if (value > previous && stop > value) {
            snapped = qMin(stop, snapped);
            break;
        }
        if (value < previous && stop < value)
            snapped = stop;
    }
    horizontalScrollBar()->setValue(snapped);
}

void StringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The far end is a stop too, so the last columns can be reached with
    // no sliver beside the fixed ones (blank room after the last column).
    QScrollBar* bar = horizontalScrollBar();
    if (fixedCols() == 0 || bar->maximum() == 0)
        return;
    for (int stop : scrollStops())
        if (stop >= bar->maximum()) {
            bar->setMaximum(stop);
            break;
        }
}

void StringGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    updateFrozenView();
    // A grid laid out narrow at first may have scrolled; bring the fixed
    // columns back once it has its real size.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void StringGrid::setUpFrozenView()
{
    m_frozen = new QTableView(this);
    m_frozen->setModel(model());
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setWordWrap(false);
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setMinimumSectionSize(0);
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->horizontalHeader()->setSectionsClickable(false);
    m_frozen->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    viewport()->stackUnder(m_frozen);
    m_frozen->viewport()->installEventFilter(this);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The user widens a fixed column on the view that shows it.
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < fixedCols())
            m_model->setColWidth(logical, size);
    });
}

int StringGrid::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < fixedCols() && c < colCount(); ++c)
        width += columnWidth(c);
    return width;
}

void StringGrid::updateFrozenView()
{
    if (!m_frozen)
        return;
    for (int c = 0; c < colCount(); ++c) {
        m_frozen->setColumnHidden(c, c >= fixedCols());
        if (c < fixedCols() && m_frozen->columnWidth(c) != columnWidth(c))
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    m_frozen->horizontalHeader()->setStyleSheet(horizontalHeader()->styleSheet());
    m_frozen->setGeometry(frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->setVisible(fixedCols() > 0 && frozenWidth() > 0);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the fixed cells reach the grid as if made on it: the
    // overlay's viewport has the grid's viewport origin. Nothing under the
    // overlay is selected through it.
    if (m_frozen && watched == m_frozen->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            Q_EMIT gridMouseDown(mouse);
            const QPoint cell = cellAt(mouse->position().toPoint());
            m_dragFromRow = mouse->button() == Qt::LeftButton && m_rowMoving && cell.y() >= 1 ? cell.y() : -1;
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (m_dragFromRow >= 1)
                mouseReleaseEvent(mouse);
            return true;
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}
