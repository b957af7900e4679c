#pragma once

// Where a drawing's plot area lands on the paper: scale, centring on the
// printable area or an offset from its lower-left corner, orientation.

#include "pagesetup.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QTransform>

namespace cadplot {

struct Placement
{
    QSizeF pageMm;       // as oriented
    QRectF printableMm;  // page coordinates: origin top left, y down
    double mmPerUnit = 1;
    QTransform worldToMm; // drawing x, y (y up) to page millimetres
};

// area: the plot area in drawing units (limits or extents). margins: the
// paper's unprintable edges in portrait orientation, mm. allowanceMm: paper
// kept free around the area when it is fitted, so that lines on its edge
// (half their width outside) stay whole on the printable area.
Placement placeArea(const cadcmd::PageSetup& setup, const QPageSize& paper, const QMarginsF& margins,
                    const QRectF& area, double allowanceMm = 0);

} // namespace cadplot
