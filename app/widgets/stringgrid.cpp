/*
 * Presents a table widget in grid coordinates: grid row 0 is the horizontal header and grid row r
 * is table row r - 1, so the conversion happens wherever a position enters or leaves the class. A
 * second table view laid over the left edge shows the fixed columns; it shares the model and
 * selection model, while widths, row heights and vertical scrolling are kept in step by hand.
 * Moves of the current cell end in gridClick, held back by m_silent during internal changes and by
 * m_mouseSelecting until the button is released.
 */
#include "stringgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {
// The flag is stored in the item itself, so it travels with the text when swapRows moves items.
constexpr int kFlagRole = Qt::UserRole + 1;
}

// Tells the grid which editor is open, so it can commit it on demand.
class GridItemDelegate : public QStyledItemDelegate
{
public:
    explicit GridItemDelegate(StringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The grid holds this in a QPointer, so it turns null by itself once the view deletes the
        // editor.
        m_grid->m_editor = editor;
        return editor;
    }

private:
    StringGrid* m_grid;
};

void StringGrid::commitEdit()
{
    if (QWidget* editor = m_editor.data()) {
        // The text must reach the model before the editor is closed. NoHint keeps the view from
        // opening an editor on a neighbouring cell. Closing deletes the widget later, not at once,
        // so the pointer is cleared here to keep a second call from committing the same editor
        // again.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_editor.clear();
    }
}

StringGrid::StringGrid(QWidget* parent) : QTableWidget(1, 5, parent)
{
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
    setDefaultColWidth(64);
    setItemDelegate(new GridItemDelegate(this));
    // Has to run before setRowHeights, which uses m_frozen without a null check.
    setUpFrozenView();
    setRowHeights(19);
    fillItems();

    // Keyboard and program moves of the current cell run the click; a mouse
    // selection runs it on release.
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int currentRow, int currentColumn, int previousRow, int previousColumn) {
                // During a mouse selection the press changes the current cell, but
                // mouseReleaseEvent emits the click; emitting here as well would run it twice.
                // Negative indexes mean that no cell is current.
                if (m_silent || m_mouseSelecting || currentRow < 0 || currentColumn < 0)
                    return;
                if (currentRow == previousRow && currentColumn == previousColumn)
                    return;
                Q_EMIT gridClick();
            });
}

void StringGrid::setRowCount(int rows)
{
    // Resizing is no move of the current cell by the user or the program.
    const QScopedValueRollback<bool> silent(m_silent, true);
    // The caption row is counted in rows but lives in the header: 10 gives 9 table rows, and 0 or
    // 1 both give none. rowCount() therefore never reports less than 1.
    QTableWidget::setRowCount(qMax(0, rows - 1));
    fillItems();
}

void StringGrid::setColCount(int cols)
{
    const QScopedValueRollback<bool> silent(m_silent, true);
    // Taken before the resize so that just the added columns get the default width; existing ones
    // keep the widths they have.
    const int old = columnCount();
    setColumnCount(qMax(0, cols));
    for (int c = old; c < cols; ++c) {
        setColumnWidth(c, m_defaultColWidth);
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem());
    }
    fillItems();
    // Added columns also appear in the overlay, which shares the model, until this hides the
    // non-fixed ones there.
    updateFrozenView();
}

void StringGrid::setFixedCols(int cols)
{
    m_fixedCols = cols;
    fillItems();
    updateFrozenView();
}

void StringGrid::setDefaultColWidth(int width)
{
    m_defaultColWidth = width;
    horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, width);
}

// Both views need the same row height, or the fixed cells would drift out of line with their rows.
// The caption row gets this height too, and the overlay is then laid out again because its height
// includes the header.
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
    // Set before fillItems, which reads it through applyItemFlags. Editing needs both halves: the
    // trigger that opens an editor and the editable flag on the item.
    m_editable = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    fillItems();
}

void StringGrid::applyItemFlags(QTableWidgetItem* item, int col) const
{
    if (col < m_fixedCols) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
    } else {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_editable)
            f |= Qt::ItemIsEditable;
        item->setFlags(f);
        // An invalid value removes the button colour left from a time when the column was fixed,
        // so the cell is painted with the default background again.
        item->setData(Qt::BackgroundRole, QVariant());
    }
}

// Can be called repeatedly: existing items keep their text and flag and just have their item flags
// and background renewed. Callers run it after a change to the size, the fixed columns or
// editability.
void StringGrid::fillItems()
{
    for (int r = 0; r < QTableWidget::rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* it = item(r, c);
            if (!it) {
                it = new QTableWidgetItem();
                setItem(r, c, it);
            }
            applyItemFlags(it, c);
        }
    for (int c = 0; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem());
    // Like the classic grids, a grid with data rows always has a current
    // cell, at first the top-left non-fixed one.
    if (currentRow() < 0 && QTableWidget::rowCount() > 0 && m_fixedCols < columnCount()) {
        // The rollback restores the earlier value rather than false, so when setRowCount or
        // setColCount is the caller, the grid stays silent until that method returns.
        const QScopedValueRollback<bool> silent(m_silent, true);
        setCurrentCell(0, m_fixedCols);
    }
}

// Takes grid coordinates and hides the QTableWidget overload of the same name, which takes pixels.
// For example (2, 0) is the header item of column 2 and (2, 3) is table item (2, 2). Null means
// out of range or no item yet.
QTableWidgetItem* StringGrid::itemAt(int col, int row) const
{
    if (col < 0 || col >= columnCount() || row < 0 || row >= rowCount())
        return nullptr;
    return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

QTableWidgetItem* StringGrid::ensureItem(int col, int row)
{
    QTableWidgetItem* it = itemAt(col, row);
    // A null from itemAt has two meanings; the range test separates them, so an item is created
    // just for a real cell. Out of range stays null, and setCell and setFlag then do nothing.
    if (it || col < 0 || col >= columnCount() || row < 0 || row >= rowCount())
        return it;
    it = new QTableWidgetItem();
    if (row == 0) {
        setHorizontalHeaderItem(col, it);
    } else {
        setItem(row - 1, col, it);
        // A new table item is selectable and editable by default, which would be wrong in a fixed
        // column or a read-only grid.
        applyItemFlags(it, col);
    }
    return it;
}

// Reads the stored item, so text still in an open editor is not seen until commitEdit has run. A
// position out of range gives an empty string.
QString StringGrid::cell(int col, int row) const
{
    const QTableWidgetItem* it = itemAt(col, row);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    if (QTableWidgetItem* it = ensureItem(col, row))
        it->setText(text);
}

bool StringGrid::flag(int col, int row) const
{
    const QTableWidgetItem* it = itemAt(col, row);
    return it && it->data(kFlagRole).toBool();
}

void StringGrid::setFlag(int col, int row, bool on)
{
    if (QTableWidgetItem* it = ensureItem(col, row)) {
        it->setData(kFlagRole, on);
    }
}

int StringGrid::row() const
{
    const int r = currentRow();
    // With no current cell, row() and col() answer with the first non-fixed cell instead of -1.
    return r < 0 ? 1 : r + 1;
}

int StringGrid::col() const
{
    const int c = currentColumn();
    return c < 0 ? m_fixedCols : c;
}

void StringGrid::setRow(int row)
{
    // Compares with the real current row, not with row(): when no cell is current, row() already
    // answers 1, yet setRow(1) must still make a cell current.
    if (row >= 1 && row < rowCount() && row != currentRow() + 1)
        setCurrentCell(row - 1, col());
}

void StringGrid::setCol(int col)
{
    if (col >= m_fixedCols && col < columnCount() && col != currentColumn())
        setCurrentCell(row() - 1, col);
}

GridRect StringGrid::selection() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return {col(), row(), col(), row()};
    // Table rows 2 to 4 come back as top 3 and bottom 5. Without a selection the result is the
    // single current cell.
    const QTableWidgetSelectionRange& r = ranges.first();
    return {r.leftColumn(), r.topRow() + 1, r.rightColumn(), r.bottomRow() + 1};
}

void StringGrid::setSelection(const GridRect& rect)
{
    // NoUpdate moves the current cell without selecting it. A move can emit gridClick inside this
    // call, before the block is selected, so a handler reading selection() then still gets the
    // earlier state.
    setCurrentCell(rect.top - 1, rect.left, QItemSelectionModel::NoUpdate);
    clearSelection();
    setRangeSelected(QTableWidgetSelectionRange(rect.top - 1, rect.left, rect.bottom - 1, rect.right), true);
}

void StringGrid::swapRows(int a, int b)
{
    // An open editor belongs to a position, not to an item; committed after the swap, its text
    // would land in the other row. This runs before the range check, so a refused swap also closes
    // the editor.
    commitEdit();
    if (a == b || a < 1 || b < 1 || a >= rowCount() || b >= rowCount())
        return;
    for (int c = 0; c < columnCount(); ++c) {
        // Both items are taken out before either is put back, because setItem deletes the item it
        // replaces. Each stays in its column, so its fixed or editable state remains right.
        QTableWidgetItem* x = takeItem(a - 1, c);
        QTableWidgetItem* y = takeItem(b - 1, c);
        setItem(a - 1, c, y);
        setItem(b - 1, c, x);
    }
}

void StringGrid::moveRow(int from, int to)
{
    if (from == to || from < 1 || to < 1 || from >= rowCount() || to >= rowCount())
        return;
    // Neighbouring swaps keep the other rows in order. Moving 2 to 5 swaps 2-3, 3-4 and 4-5, so
    // the old rows 3, 4 and 5 end up as 2, 3 and 4.
    const int step = from < to ? 1 : -1;
    for (int r = from; r != to; r += step)
        swapRows(r, r + step);
}

QPoint StringGrid::cellAt(const QPoint& viewportPos) const
{
    const int r = rowAt(viewportPos.y());
    // Under the overlay the grid may be scrolled sideways, so its own columnAt would name a hidden
    // column; the overlay is asked instead. Rows scroll together, so rowAt is right for both. In
    // the result x is the column and y the row.
    const int c = viewportPos.x() >= 0 && viewportPos.x() < frozenWidth() ? m_frozen->columnAt(viewportPos.x())
                                                                          : columnAt(viewportPos.x());
    if (r < 0 || c < 0)
        return {-1, -1};
    return {c, r + 1};
}

QRect StringGrid::cellRect(int col, int row) const
{
    // The overlay does not follow sideways scrolling, so a fixed cell must be measured there. Row
    // 0 has no model index and gives an empty rectangle.
    if (col < m_fixedCols)
        return m_frozen->visualRect(model()->index(row - 1, col));
    return visualRect(model()->index(row - 1, col));
}

QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    // Keeps Left, Home and the like out of the fixed columns. With one fixed column, Left from
    // column 1 leads to 0 and is brought back to 1, so no move results.
    if (next.isValid() && next.column() < m_fixedCols)
        next = model()->index(next.row(), m_fixedCols);
    return next;
}

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    // handled is a local variable, so a receiver must set it during the emission, through a direct
    // connection.
    Q_EMIT gridKeyDown(event, &handled);
    if (handled) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT gridMouseDown(event);
    const QPoint cell = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && cell.y() >= 1 && cell.x() >= 0 && cell.x() < m_fixedCols) {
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
    // Set before the base handler runs, since that changes the current cell. A press on blank
    // space gives y = -1 and leads to no click.
    m_mouseSelecting = cell.y() >= 1;
    QTableWidget::mousePressEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragFromRow >= 1) {
        // Gives -1 when the button is released off the rows, and the dragged row then stays where
        // it was.
        const int to = cellAt(event->position().toPoint()).y();
        const int from = m_dragFromRow;
        m_dragFromRow = -1;
        if (to >= 1)
            moveRow(from, to);
        event->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
    if (m_mouseSelecting) {
        // Cleared before the signal so that a handler calling setRow or setCol gets the normal
        // click for its own move.
        m_mouseSelecting = false;
        Q_EMIT gridClick();
    }
}

void StringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableWidget::scrollTo(index, hint);
    // The fixed columns stay in view whenever the cell fits beside them, as
    // in the classic grids; scroll sideways only when it does not.
    if (!index.isValid())
        return;
    int right = 0;
    for (int c = 0; c <= index.column(); ++c)
        right += isColumnHidden(c) ? 0 : columnWidth(c);
    // With columns 64 wide and a viewport of 320, column 4 ends at 320 and the grid returns to the
    // left; column 5 ends at 384 and keeps the position chosen by the base class.
    if (right <= viewport()->width())
        horizontalScrollBar()->setValue(0);
}

void StringGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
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
    // Must follow setModel, because a selection model has to belong to the view's current model.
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
    // Equal scroll modes make a scroll bar value mean the same offset in both views.
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    viewport()->stackUnder(m_frozen);
    m_frozen->viewport()->installEventFilter(this);

    // Linking both ways does not loop, because a scroll bar emits valueChanged just when its value
    // really changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < m_fixedCols) {
            m_frozen->setColumnWidth(logical, size);
            updateFrozenView();
        }
    });
    // The user widens a fixed column on the view that shows it.
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // The width test ends the exchange between the two headers: a resize that came from the
        // grid finds its width already equal.
        if (logical < m_fixedCols && columnWidth(logical) != size)
            setColumnWidth(logical, size);
    });
}

int StringGrid::frozenWidth() const
{
    int width = 0;
    // m_fixedCols is stored unchecked and may exceed the number of columns, hence the second
    // bound.
    for (int c = 0; c < m_fixedCols && c < columnCount(); ++c)
        width += columnWidth(c);
    return width;
}

void StringGrid::updateFrozenView()
{
    if (!m_frozen)
        return;
    for (int c = 0; c < columnCount(); ++c) {
        m_frozen->setColumnHidden(c, c >= m_fixedCols);
        if (c < m_fixedCols)
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    m_frozen->horizontalHeader()->setStyleSheet(horizontalHeader()->styleSheet());
    // Starts inside the frame and covers the header plus the viewport. This puts the overlay's
    // viewport origin on the grid's, which cellAt, cellRect and eventFilter rely on.
    m_frozen->setGeometry(frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->setVisible(m_fixedCols > 0 && frozenWidth() > 0);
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
            // Swallowing the press keeps the overlay from changing the shared selection model, and
            // with it the grid's current cell.
            return true;
        }
        case QEvent::MouseButtonRelease:
            // Forwarded for a row drag alone: that branch of mouseReleaseEvent finishes the move
            // and returns before the base handler, which never sees an event from the overlay.
            if (m_dragFromRow >= 1)
                mouseReleaseEvent(mouse);
            return true;
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}
