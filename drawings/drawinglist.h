#pragma once

// The drawing list grid: tick flags kept with each row's file-name cell, the
// ticked count, drawing of the file-name cell, and showing a row's drawing
// in the host.

#include "host/attach.h"

#include <QStyledItemDelegate>

class IDialogs;
class QAbstractButton;
class QLabel;
class QKeyEvent;
class QMouseEvent;
class StringGrid;

inline constexpr int kFileNameCol = 1;

// A row counts as ticked when its flag is set and its file name not empty.
bool isTicked(const StringGrid& grid, int row);
int tickedCount(const StringGrid& grid);

// Shows the ticked count and enables printing when it is above 0.
void showTickedCount(const StringGrid& grid, QLabel& countLabel, QAbstractButton& printButton);

// Inverts the flags of the selected rows when the space bar is pressed with
// the selection starting in the file-name column. True when it handled the key.
bool toggleTicksBySpace(StringGrid& grid, int key);

// Left press on a file-name cell with text inverts its flag. Records the cell
// under the pointer in *mbRow / *mbCol (-1 outside the cells). True when a flag changed.
bool toggleTickByMouse(StringGrid& grid, const QMouseEvent& event, qint32* mbRow, qint32* mbCol);

void setAllTicks(StringGrid& grid, bool on);

// Makes the drawing of the grid's current row the host's active drawing and
// zooms it to its limits. The refusal text depends on the grid's page.
void showRowDrawing(host::IHostConnector& connector, IDialogs& dialogs, const StringGrid& grid,
                    host::RefusalText refusal);

// Draws the file-name cells with their check box.
class DrawingListDelegate : public QStyledItemDelegate
{
public:
    explicit DrawingListDelegate(StringGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    StringGrid* m_grid;
};
