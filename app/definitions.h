#pragma once

// The definition grid of the settings page and the information grid's
// attribute columns, kept in step with AttDefs.

class StringGrid;
class QString;

// Fills the definition grid from AttDefs: one row per definition file entry.
void ShowAttDefs(StringGrid& grid);
// Lays out the attribute columns of the information grid from column `first`.
void SetupInfoColumns(StringGrid& grid, int first);
// Puts the information grid's current column widths into the definition grid.
void takeInfoColumnWidths(StringGrid& definitionGrid, const StringGrid& infoGrid);
// Copies the definition grid into AttDefs and writes the definition file with
// the cells exactly as typed. Throws ConfigFileError naming the file.
void saveDefinitionGrid(StringGrid& grid, const QString& definitionPath);
