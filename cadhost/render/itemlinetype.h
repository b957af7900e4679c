#pragma once

// The linetype of a drawing's item: which one it takes, its pattern at the
// item's scale, the item's path to dash, and what the dashes can cost. The
// pattern is laid along the item in its own units (block units inside a
// block, so a scaled block reference scales its dashes, as CAD programs do).

#include "dxfgeometry.h"
#include "linetype.h"

namespace cadplot {

// Polylines and conics take linetypes; other items draw as they do.
inline bool takesLinetype(const dxf::Item& item)
{
    return item.kind == dxf::Kind::Polyline || item.kind == dxf::Kind::Conic;
}

// The linetype an item draws with: its own; by layer, its layer's (layer:
// the effective one, the block reference's for items on layer 0); by block,
// the block reference's (byBlock; kLtContinuous in model space). An index
// into the drawing's linetypes or kLtContinuous.
qint16 resolveLinetype(const dxf::Geometry& geometry, const dxf::Item& item, qint32 layer, qint16 byBlock);

// $LTSCALE times the item's own linetype scale.
double itemScale(const dxf::Geometry& geometry, const dxf::Item& item);

// The pattern of that linetype at the item's scale.
DashPattern itemPattern(const dxf::Geometry& geometry, const dxf::Item& item, qint16 linetype);

// A Polyline or Conic item's path in its own units, its polyline vertices
// marked, arcs flattened to within tolerance (same units).
DashPath itemPath(const dxf::Geometry& geometry, const dxf::Item& item, double tolerance);

// Whether the item's pattern runs on across its vertices: conics, and
// polylines with linetype generation.
bool runsOn(const dxf::Item& item);

// The runs of a Polyline or Conic item (its segments, or the whole when the
// pattern runs on), measured without flattening: never shorter than the
// plot measures them, so what they count bounds what the plot draws.
class ItemRuns
{
public:
    ItemRuns(const dxf::Geometry& geometry, const dxf::Item& item);

    // The dashes the item's path draws with this pattern; 0 when it draws
    // continuous (a continuous pattern, or one too fine for the limits).
    // The plot decides on this count, so what it draws never exceeds it.
    quint64 dashes(const DashPattern& pattern, const DashLimits& limits = {}) const;
    // The most dashes any pattern can give the item before it draws continuous.
    quint64 mostDashes(const DashLimits& limits = {}) const;

private:
    std::vector<double> m_lengths;
};

} // namespace cadplot
