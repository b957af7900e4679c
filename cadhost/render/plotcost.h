#pragma once

// What a plot of model space would expand and draw, counted from the blocks'
// contents without drawing anything: a drawing whose blocks insert themselves,
// nest without end or multiply into more than a sheet can hold is refused
// before a page is started.

#include "dxfgeometry.h"

#include <QString>
#include <optional>

namespace cadplot {

struct PlotCaps
{
    // Block references expanded, each cell of a row/column insert counting
    // as one, nested ones multiplied out.
    quint64 instances = 1'000'000;
    // Line segments, arcs, linetype dashes, points, fill corners and text
    // characters drawn.
    quint64 primitives = 5'000'000;
    // Block references inside block references.
    int nesting = 16;
};

struct PlotCost
{
    quint64 instances = 0;
    quint64 primitives = 0;
};

// The cost of plotting model space, or a layout (an index into
// geometry.layouts) with model space once per viewport; nullopt with the
// reason when a block inserts itself, blocks nest deeper than the cap, or a
// count passes its cap. Runs in time linear in the drawing's items, however
// far blocks multiply.
std::optional<PlotCost> measurePlot(const dxf::Geometry& geometry, const PlotCaps& caps, QString* error,
                                    int layout = -1);

// The run of items a layout draws (none for an unknown layout).
void layoutItems(const dxf::Geometry& geometry, int layout, quint32* first, quint32* count);

// The primitives one item stands for drawn continuous (an Insert: none of
// its own); measurePlot adds what its linetype's dashes may draw.
quint64 primitivesOf(const dxf::Geometry& geometry, const dxf::Item& item);

// Whether a layer is drawn. parentLayer: the block reference's layer, which
// items on layer 0 take; -1 in model space.
bool layerPlots(const dxf::Geometry& geometry, qint32 layer, qint32 parentLayer, qint32* effective = nullptr);

// The cells of a row/column insert (the reader keeps both counts in 1..32767).
inline quint64 cellsOf(const double* insertNumbers)
{
    const double columns = insertNumbers[6], rows = insertNumbers[7];
    if (!(columns >= 1 && columns <= 32767 && rows >= 1 && rows <= 32767))
        return 0;
    return quint64(columns) * quint64(rows);
}

} // namespace cadplot
