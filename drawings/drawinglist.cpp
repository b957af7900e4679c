/*
 * Reads and changes the tick flags kept in the file-name column, and brings a row's drawing to the
 * front in the host. A flag alone does not make a row ticked: the cell must hold text too, so
 * counting goes through the same test as single rows. Showing a drawing attaches first, then turns
 * the row's number into a position, confirms the drawing's identity, and only then activates and
 * zooms.
 */
#include "drawinglist.h"

#include "dialogs.h"
#include "gridmodel.h"
#include "gridnumbers.h"
#include "hostattach.h"

bool isTicked(const GridModel& grid, int row)
{
    return grid.flag(kFileNameCol, row) && !grid.cell(kFileNameCol, row).isEmpty();
}

int tickedCount(const GridModel& grid)
{
    int count = 0;
    for (int r = 1; r < grid.rows(); ++r)
        if (isTicked(grid, r))
            ++count;
    return count;
}

bool toggleTicksInSelection(GridModel& grid, const GridRect& sel)
{
    // Only the left edge decides; a selection starting there may span further columns.
    if (sel.left != kFileNameCol)
        return false;
    for (int r = sel.top; r <= sel.bottom; ++r)
        if (!grid.cell(kFileNameCol, r).isEmpty())
            grid.setFlag(kFileNameCol, r, !grid.flag(kFileNameCol, r));
    return true;
}

bool toggleTickAt(GridModel& grid, int col, int row)
{
    if (col != kFileNameCol || row < 1 || grid.cell(kFileNameCol, row).isEmpty())
        return false;
    grid.setFlag(kFileNameCol, row, !grid.flag(kFileNameCol, row));
    return true;
}

void setAllTicks(GridModel& grid, bool on)
{
    // Rows without a file name get the flag as well, but isTicked leaves them out of the count.
    for (int r = 1; r < grid.rows(); ++r)
        grid.setFlag(kFileNameCol, r, on);
}

bool sameDrawing(const std::shared_ptr<host::IAcadDocument>& doc, const QString& fileName, const QString& folder)
{
    return doc->GetVariable(QStringLiteral("DWGNAME")).toText() == fileName
           && doc->GetVariable(QStringLiteral("DWGPREFIX")).toText() == folder;
}

void showRowDrawing(host::IHostConnector& connector, IDialogs& dialogs, const GridModel& grid, int row,
                    const QString& fileName, const QString& folder, host::RefusalText refusal)
{
    const auto app = attachOrTell(connector, dialogs, refusal);
    if (!app)
        return;
    try {
        // Tested after the attach, so even a header click reports a missing host.
        if (row < 1)
            return;
        qint32 number = 0;
        const bool isNumber = parseGridInt(grid.cell(0, row), &number);
        auto docs = app->Documents();
        // Numbers count from 1 and positions from 0: number 3 is Item(2) and needs a Count of at
        // least 3.
        if (!isNumber || number < 1 || number - 1 >= docs->Count())
            return;
        auto doc = docs->Item(host::Variant(qint32(number - 1)));
        // The row addresses its drawing by position: a drawing opened or
        // closed since acquisition puts another one there.
        if (!sameDrawing(doc, fileName, folder))
            return;
        app->setActiveDocument(doc);
        auto active = app->ActiveDocument();
        const host::Variant upperRight = active->GetVariable(QStringLiteral("LIMMAX"));
        const host::Variant lowerLeft = active->GetVariable(QStringLiteral("LIMMIN"));
        // The limits are read from the now active drawing, and the lower left corner goes first.
        app->ZoomWindow(lowerLeft, upperRight);
    } catch (const host::HostError&) {
        // A host that fails here ends the click without a word.
    }
}
