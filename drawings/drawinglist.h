#pragma once

// The drawing list grid: tick flags kept with each row's file-name cell, the
// ticked count, and showing a row's drawing in the host.

#include "host/attach.h"

class GridModel;
class IDialogs;
struct GridRect;

inline constexpr int kFileNameCol = 1;

// A row counts as ticked when its flag is set and its file name not empty.
bool isTicked(const GridModel& grid, int row);
int tickedCount(const GridModel& grid);

// Inverts the flags of the selected rows when the selection starts in the
// file-name column. True when it did.
bool toggleTicksInSelection(GridModel& grid, const GridRect& selection);

// Inverts the flag of a file-name cell with text. True when a flag changed.
bool toggleTickAt(GridModel& grid, int col, int row);

void setAllTicks(GridModel& grid, bool on);

// Makes the drawing of a grid row (its number in column 0) the host's active
// drawing and zooms it to its limits. The refusal text depends on the grid's
// page. When the drawing at that position no longer has the row's file name
// and folder (a drawing was opened or closed since acquisition), nothing
// happens.
void showRowDrawing(host::IHostConnector& connector, IDialogs& dialogs, const GridModel& grid, int row,
                    const QString& fileName, const QString& folder, host::RefusalText refusal);

// Whether the host's drawing at a position is still the one a row names.
bool sameDrawing(const std::shared_ptr<host::IAcadDocument>& doc, const QString& fileName, const QString& folder);
