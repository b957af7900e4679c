/*
 * Copies between AttDefs and the two grids that show it. Row r of the definition grid stands for
 * AttDefs[r + 1], whose information column is also r + 1 when the columns start at 2.
 * takeInfoColumnWidths changes only the grid, so new widths reach AttDefs and the file when
 * saveDefinitionGrid runs after it.
 */
#include "definitions.h"

#include "config/attdefs.h"
#include "model/gridmodel.h"

void ShowAttDefs(GridModel& grid)
{
    grid.setRows(int(AttDefs.size()) - 1);
    grid.setCols(6);
    for (int i = 2; i < AttDefs.size(); ++i) {
        const TBcadAtt& d = AttDefs[i];
        const int r = i - 1;
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, d.TxtStr);
        grid.setCell(2, r, d.BlkName);
        grid.setCell(3, r, d.TagName);
        grid.setCell(4, r, QString::number(d.colwidth));
        grid.setCell(5, r, d.ImeFlag ? QStringLiteral("ON") : QString());
    }
}

void SetupInfoColumns(GridModel& grid, int first)
{
    // Six entries with first at 2 give nine columns: definitions in 2 to 5 and three more behind
    // them.
    grid.setCols(int(AttDefs.size()) + 3);
    for (int i = 2; i < AttDefs.size(); ++i) {
        const int col = first + i - 2;
        grid.setCell(col, 0, AttDefs[i].TxtStr);
        grid.setColWidth(col, AttDefs[i].colwidth);
    }
}

void takeInfoColumnWidths(GridModel& definitionGrid, const GridModel& infoGrid)
{
    for (int r = 1; r < definitionGrid.rows(); ++r)
        definitionGrid.setCell(4, r, QString::number(infoGrid.colWidth(r + 1)));
}

void saveDefinitionGrid(GridModel& grid, const QString& definitionPath)
{
    QStringList lines;
    for (int r = 1; r < grid.rows(); ++r) {
        // Row r is stored at index r + 1, which needs a size of r + 2, so rows added to the grid
        // extend the list.
        if (AttDefs.size() < r + 2)
            AttDefs.resize(r + 2);
        TBcadAtt& d = AttDefs[r + 1];
        d.TxtStr = grid.cell(1, r);
        d.BlkName = grid.cell(2, r);
        d.TagName = grid.cell(3, r);
        d.colwidth = tarnwick::readWidth(grid.cell(4, r));
        d.ImeFlag = tarnwick::readImeFlag(grid.cell(5, r));
        QStringList cells;
        for (int c = 1; c <= 5; ++c)
            cells.append(grid.cell(c, r));
        lines.append(cells.join(QLatin1Char('\t')));
    }
    tarnwick::saveDefinitionLines(definitionPath, lines);
}
