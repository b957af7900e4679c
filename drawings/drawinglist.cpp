#include "drawinglist.h"

#include "dialogs.h"
#include "gridnumbers.h"
#include "hostattach.h"
#include "stringgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

bool isTicked(const StringGrid& grid, int row)
{
    return grid.flag(kFileNameCol, row) && !grid.cell(kFileNameCol, row).isEmpty();
}

int tickedCount(const StringGrid& grid)
{
    int count = 0;
    for (int r = 1; r < grid.rowCount(); ++r)
        if (isTicked(grid, r))
            ++count;
    return count;
}

void showTickedCount(const StringGrid& grid, QLabel& countLabel, QAbstractButton& printButton)
{
    const int count = tickedCount(grid);
    printButton.setEnabled(count > 0);
    countLabel.setText(QString::number(count));
}

bool toggleTicksBySpace(StringGrid& grid, int key)
{
    if (key != Qt::Key_Space)
        return false;
    const GridRect sel = grid.selection();
    if (sel.left != kFileNameCol)
        return false;
    for (int r = sel.top; r <= sel.bottom; ++r)
        if (!grid.cell(kFileNameCol, r).isEmpty())
            grid.setFlag(kFileNameCol, r, !grid.flag(kFileNameCol, r));
    grid.viewport()->update();
    return true;
}

bool toggleTickByMouse(StringGrid& grid, const QMouseEvent& event, qint32* mbRow, qint32* mbCol)
{
    if (event.button() != Qt::LeftButton)
        return false;
    const QPoint cell = grid.cellAt(event.position().toPoint());
    *mbCol = cell.x();
    *mbRow = cell.y();
    if (cell.x() != kFileNameCol || cell.y() < 1 || grid.cell(kFileNameCol, cell.y()).isEmpty())
        return false;
    grid.setFlag(kFileNameCol, cell.y(), !grid.flag(kFileNameCol, cell.y()));
    grid.viewport()->update();
    return true;
}

void setAllTicks(StringGrid& grid, bool on)
{
    for (int r = 1; r < grid.rowCount(); ++r)
        grid.setFlag(kFileNameCol, r, on);
    grid.viewport()->update();
}

void showRowDrawing(host::IHostConnector& connector, IDialogs& dialogs, const StringGrid& grid,
                    host::RefusalText refusal)
{
    const auto app = attachOrTell(connector, dialogs, refusal);
    if (!app)
        return;
    try {
        const int row = grid.row();
        if (row == 0)
            return;
        qint32 number = 0;
        const bool isNumber = parseGridInt(grid.cell(0, row), &number);
        auto docs = app->Documents();
        if (!isNumber || number - 1 < 0 || number - 1 >= docs->Count())
            return;
        app->setActiveDocument(docs->Item(host::Variant(qint32(number - 1))));
        auto doc = app->ActiveDocument();
        const host::Variant upperRight = doc->GetVariable(QStringLiteral("LIMMAX"));
        const host::Variant lowerLeft = doc->GetVariable(QStringLiteral("LIMMIN"));
        app->ZoomWindow(lowerLeft, upperRight);
    } catch (const host::HostError&) {
        // A host that fails here ends the click without a word.
    }
}

DrawingListDelegate::DrawingListDelegate(StringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void DrawingListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    if (index.column() != kFileNameCol) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row() + 1;
    const bool ticked = m_grid->flag(kFileNameCol, row);

    // The cell's prepared background, without the default text.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // The item rectangle leaves out the grid line; the cell is the row.
    QRect r = option.rect;
    r.setHeight(m_grid->rowHeight(index.row()));
    const int side = r.height() - 6;
    const QRect box(r.left() + 5, r.top() + 3, side, side);
    const QRect textRect(QPoint(r.left() + side + 8, r.top() + 3), r.bottomRight());

    painter->save();
    painter->setPen(ticked ? option.palette.color(QPalette::WindowText) : QColor(Qt::red));
    painter->setFont(option.font);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      m_grid->cell(kFileNameCol, row));
    painter->restore();

    QStyleOptionButton check;
    check.rect = box;
    check.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, opt.widget);
}
