#pragma once

class GridModel;
class QString;

// Sorts the data rows of a grid in place, ascending, by the text of the first
// key column followed by that of the second (-1: no column), as text
// (ordinal UTF-16) or as 32-bit integers (anything else counts as 0).
// Whole rows are exchanged, flags and hidden columns included; the current
// cell stays where it is.
void SortGridRows(GridModel& grid, int firstKey, int secondKey, bool numeric);

// The information grid column of the first definition file entry (entry 2 on)
// with this block and tag, or -1.
int definitionColumn(const QString& block, const QString& tag);
