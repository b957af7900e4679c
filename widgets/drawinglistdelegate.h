#pragma once

#include <QStyledItemDelegate>

class StringGrid;

// Draws the drawing list's file-name cells with their check box; unticked
// names in red.
class DrawingListDelegate : public QStyledItemDelegate
{
public:
    explicit DrawingListDelegate(StringGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    StringGrid* m_grid;
};
