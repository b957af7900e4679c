#pragma once

// The definition grid of the settings page and the information grid's
// attribute columns, kept in step with AttDefs.

class GridModel;
class QString;

// Fills the definition grid from AttDefs: one row per definition file entry.
void ShowAttDefs(GridModel& grid);
// Lays out the attribute columns of the information grid from column `first`.
void SetupInfoColumns(GridModel& grid, int first);
// Puts the information grid's current column widths into the definition grid.
void takeInfoColumnWidths(GridModel& definitionGrid, const GridModel& infoGrid);
// Copies the definition grid into AttDefs and writes the definition file with
// the cells exactly as typed. Throws ConfigFileError naming the file.
void saveDefinitionGrid(GridModel& grid, const QString& definitionPath);
