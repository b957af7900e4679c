#pragma once

// The columns of the drawing list grid and the information grid as the
// window creates them, for every front end that acquires.

class GridModel;

// Nine columns with their captions and widths, two rows.
void layOutDrawingList(GridModel& grid);
// Two rows; widths of the 18 designed columns and the captions of the two
// fixed ones. The attribute columns come from SetupInfoColumns.
void layOutInfoGrid(GridModel& grid);
