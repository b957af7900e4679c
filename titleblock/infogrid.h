#pragma once

// The information grid's key and click handlers: block keys on its
// selection, the input method by column, and the row's drawing in the host.

#include "host/attach.h"

#include <Qt>

class GridModel;
class IClipboard;
class IDialogs;
struct GridRect;

// Whether text typed into the grid goes through an input method.
class IInputMethod
{
public:
    virtual ~IInputMethod() = default;
    virtual void setOpen(bool open) = 0;
};

// Whether the input method is open while this column is current: the
// definition of the column says so; columns after the last definition close it.
bool inputMethodOpenIn(int col);

// StringGrid2Click: switches the input method for the current column, then
// shows the current row's drawing in the host (checking that the drawing at
// the row's position is still the one the row names).
void StringGrid2Click(host::IHostConnector& connector, IDialogs& dialogs, const GridModel& infoGrid, int row,
                      int col, IInputMethod& inputMethod);

// StringGrid2KeyDown: the block keys on the information grid. The last
// column holds each row's folder, by which the write-back finds its drawing:
// no block operation writes there.
void StringGrid2KeyDown(GridModel& infoGrid, const GridRect& selection, int& key, Qt::KeyboardModifiers shift,
                        IClipboard& clipboard);
