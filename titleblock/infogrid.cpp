/*
 * Connects clicks and keys on the information grid to the shared helpers, handing over the
 * trailing folder column or a limit that excludes it.
 */
#include "infogrid.h"

#include "clipboardkeys.h"
#include "config/attdefs.h"
#include "drawings/drawinglist.h"
#include "model/gridmodel.h"

bool inputMethodOpenIn(int col)
{
    const int n = int(AttDefs.size());
    // The range tests come first, so a column outside the definitions gives false and never
    // indexes AttDefs.
    return col >= 2 && col <= n - 1 && AttDefs[col].ImeFlag;
}

void StringGrid2Click(host::IHostConnector& connector, IDialogs& dialogs, const GridModel& infoGrid, int row,
                      int col, IInputMethod& inputMethod)
{
    inputMethod.setOpen(inputMethodOpenIn(col));
    showRowDrawing(connector, dialogs, infoGrid, row, infoGrid.cell(kFileNameCol, row),
                   infoGrid.cell(infoGrid.cols() - 1, row), host::RefusalText::Select);
}

void StringGrid2KeyDown(GridModel& infoGrid, const GridRect& selection, int& key, Qt::KeyboardModifiers shift,
                        IClipboard& clipboard)
{
    // With 8 columns the folder is column 7 and the limit passed is 6.
    GridClipboardKeys(infoGrid, selection, key, shift, clipboard, infoGrid.cols() - 2);
}
