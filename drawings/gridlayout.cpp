/*
 * Gives both grids their starting shape: a header row, one data row, column widths and fixed
 * captions.
 */
#include "gridlayout.h"

#include "gridmodel.h"

void layOutDrawingList(GridModel& grid)
{
    grid.setRows(2);
    // A grid that already has more columns keeps them; only a narrower one grows.
    grid.setCols(qMax(grid.cols(), 9));
    // FilePath has width 0, so the column exists without taking up space.
    const struct { int width; const char16_t* caption; } columns[] = {
        {30, u"No."}, {230, u"ファイル名"}, {50, u"Lim W"}, {50, u"Lim H"}, {50, u"at A3"},
        {50, u"at A4"}, {0, u"FilePath"}, {50, u"SHEET"}, {50, u"PAGE"}};
    for (int c = 0; c < 9; ++c) {
        grid.setColWidth(c, columns[c].width);
        grid.setCell(c, 0, QString::fromUtf16(columns[c].caption));
    }
}

void layOutInfoGrid(GridModel& grid)
{
    grid.setRows(2);
    grid.setCols(qMax(grid.cols(), 18));
    const int widths[] = {30, 160, 150, 150, 150, 150, 80, 50, 40, 40, 40, 50, 50, 50, 50, 50, 50, 150};
    for (int c = 0; c < 18; ++c)
        grid.setColWidth(c, widths[c]);
    grid.setCell(0, 0, QStringLiteral("No."));
    grid.setCell(1, 0, QStringLiteral("ファイル名"));
}
