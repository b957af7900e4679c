#pragma once

// Block operations on a grid's selection from the keyboard: Delete clears,
// Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes and repeats down the selection.

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>

class GridModel;
struct GridRect;

// The clipboard's Unicode text.
class IClipboard
{
public:
    virtual ~IClipboard() = default;
    // std::nullopt when the clipboard holds no text.
    virtual std::optional<QString> text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The block's text: one line per row, cells separated by TAB, every line
// ended by CR LF. Cell texts go as they are.
QString blockText(const GridModel& grid, const GridRect& block);

// Clipboard text cut into rows at CR LF, LF or CR (a final line break gives
// no empty row) and each row into cells at TAB.
QList<QStringList> splitBlockText(const QString& text);

// Writes the rows with their top-left at the selection's top-left, then
// repeats them downward every N rows while a copy starts within the
// selection, the last copy cut at the selection's bottom. Cells beyond
// lastCol or the grid's last row, and cells in columns the user does not
// write (fixed or hidden, see GridModel::isUserWritableCol) are dropped.
void pasteBlock(GridModel& grid, const GridRect& selection, const QList<QStringList>& rows, int lastCol);

// Handles Delete, Ctrl+C, Ctrl+X and Ctrl+V (Qt key codes) for the grid's
// selection; key becomes 0 when handled, so that the grid does nothing more
// with it. Shift and Alt do not matter. Cells right of lastCol (-1: the
// grid's last column), in fixed columns or in hidden ones are never written.
void GridClipboardKeys(GridModel& grid, const GridRect& selection, int& key, Qt::KeyboardModifiers shift,
                       IClipboard& clipboard, int lastCol = -1);
