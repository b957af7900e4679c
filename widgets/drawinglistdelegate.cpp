#include "drawinglistdelegate.h"

#include "drawings/drawinglist.h"
#include "stringgrid.h"

#include <QApplication>
#include <QPainter>

DrawingListDelegate::DrawingListDelegate(StringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void DrawingListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    if (index.column() != kFileNameCol) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row() + 1;
    const QString name = m_grid->cell(kFileNameCol, row);
    const bool ticked = m_grid->flag(kFileNameCol, row);

    // The cell's prepared background, without the default text.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // An empty row (before the first acquisition, or a hidden file-name
    // column) has nothing to tick and shows no box.
    if (name.isEmpty() || option.rect.width() <= 0)
        return;

    // The item rectangle leaves out the grid line; the cell is the row.
    QRect r = option.rect;
    r.setHeight(m_grid->rowHeight(index.row()));
    const int side = r.height() - 6;
    const QRect box(r.left() + 5, r.top() + 3, side, side);
    const QRect textRect(QPoint(r.left() + side + 8, r.top() + 3), r.bottomRight());

    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(ticked ? option.palette.color(QPalette::WindowText) : QColor(Qt::red));
    painter->setFont(option.font);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    QStyleOptionButton check;
    check.rect = box;
    check.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, opt.widget);
    painter->restore();
}
