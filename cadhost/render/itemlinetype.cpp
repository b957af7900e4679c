/*
 * Works out what is needed to dash a drawing's item: the index of its linetype, the pattern at its
 * scale, its path as points, and the lengths of its runs. itemPath flattens arcs into chords for
 * drawing, while ItemRuns takes lengths from the same numbers by formula, so dashes can be counted
 * without building any points. Both read a conic as centre, two axis vectors and start and end
 * parameter, and a polyline as triples of x, y and bulge. They must agree on segments, closing and
 * bulges, or the count no longer matches the path.
 */
#include "itemlinetype.h"

#include "fileint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadplot {
namespace {

constexpr double kPi = std::numbers::pi;
// Caps the chords of an arc however small the tolerance is against the radius; arcSteps counts at
// most four turns, so 4096 chords is the ceiling.
constexpr double kMostStepsPerTurn = 1024;

bool validLinetype(const dxf::Geometry& g, qint16 linetype)
{
    return linetype >= 0 && size_t(linetype) < g.linetypes.size();
}

quint32 vertexCount(const dxf::Item& item)
{
    // One number of the item is not part of a triple: a count of 10 gives 3 vertices.
    return item.count > 0 ? (item.count - 1) / 3 : 0;
}

// Chords of at most tolerance's sagitta along an arc of this sweep.
int arcSteps(double sweep, double radius, double tolerance)
{
    // A chord over angle a strays radius * (1 - cos(a / 2)) from its arc, which solved for a gives
    // the acos below. Radius 100 and tolerance 0.5 allow about 0.2 radians, so a full turn takes
    // 32 steps. The step stays a quarter turn when the radius is within the tolerance or the
    // tolerance is not positive.
    const double turns = std::fabs(sweep) / (2 * kPi);
    const double most = std::max(1.0, std::ceil(std::min(turns, 4.0) * kMostStepsPerTurn));
    double step = kPi / 2;
    if (radius > tolerance && tolerance > 0)
        step = std::min(step, 2 * std::acos(1 - tolerance / radius));
    const double steps = std::ceil(std::fabs(sweep) / step);
    return dxf::clampInt<int>(steps, 1, dxf::clampInt<int>(most));
}

// The arc of a bulge from v to w (tan(sweep / 4) = bulge): centre, radius,
// start angle and sweep; false when it is a straight segment.
struct BulgeArc
{
    double cx = 0, cy = 0, radius = 0, start = 0, sweep = 0;
};

bool bulgeArc(const double* v, const double* w, BulgeArc* arc)
{
    const double dx = w[0] - v[0], dy = w[1] - v[1];
    const double chord = std::hypot(dx, dy);
    if (v[2] == 0 || chord == 0)
        return false;
    const double theta = 4 * std::atan(v[2]);
    const double r = chord / (2 * std::sin(theta / 2));
    // Signed distance from the chord's middle to the centre, to the left of v→w when positive.
    // From (0,0) to (2,0) with bulge 0.4142 the sweep is a quarter turn, r is 1.414 and h is 1, so
    // the centre is (1,1). A negative bulge makes r and h negative and puts the centre on the
    // right.
    const double h = r * std::cos(theta / 2);
    arc->cx = (v[0] + w[0]) / 2 - dy / chord * h;
    arc->cy = (v[1] + w[1]) / 2 + dx / chord * h;
    arc->radius = std::fabs(r);
    arc->start = std::atan2(v[1] - arc->cy, v[0] - arc->cx);
    arc->sweep = theta;
    return true;
}

} // namespace

qint16 resolveLinetype(const dxf::Geometry& g, const dxf::Item& item, qint32 layer, qint16 byBlock)
{
    qint16 linetype = item.linetype;
    if (linetype == dxf::kLtByLayer)
        linetype = layer >= 0 && size_t(layer) < g.layers.size() ? g.layers[size_t(layer)].linetype : dxf::kLtContinuous;
    else if (linetype == dxf::kLtByBlock)
        linetype = byBlock;
    // Checks the result of all three sources, so a layer or block value that is not an index into
    // the linetypes ends as continuous; it is not looked up again.
    return validLinetype(g, linetype) ? linetype : dxf::kLtContinuous;
}

double itemScale(const dxf::Geometry& g, const dxf::Item& item)
{
    // The item holds an index into the drawing's scales, not the factor itself; an index out of
    // range counts as factor 1.
    const double own = item.linetypeScale < g.linetypeScales.size() ? g.linetypeScales[item.linetypeScale] : 1.0;
    return g.ltscale * own;
}

DashPattern itemPattern(const dxf::Geometry& g, const dxf::Item& item, qint16 linetype)
{
    if (!validLinetype(g, linetype))
        return {};
    return DashPattern(g.linetypes[size_t(linetype)].elements, itemScale(g, item));
}

DashPath itemPath(const dxf::Geometry& g, const dxf::Item& item, double tolerance)
{
    DashPath path;
    const double* n = g.at(item);
    if (item.kind == dxf::Kind::Conic && item.count >= 8) {
        // The longer axis sets the step, so the flatter parts of an ellipse get more chords than
        // they need.
        const double radius = std::max(std::hypot(n[2], n[3]), std::hypot(n[4], n[5]));
        const int steps = arcSteps(n[7] - n[6], radius, tolerance);
        for (int i = 0; i <= steps; ++i) {
            const double t = n[6] + (n[7] - n[6]) * i / steps;
            path.points.emplace_back(n[0] + n[2] * std::cos(t) + n[4] * std::sin(t),
                                     n[1] + n[3] * std::cos(t) + n[5] * std::sin(t));
        }
        // Only the two ends are vertices, so the pattern does not restart at the points between.
        path.vertices = {0, static_cast<quint32>(path.points.size() - 1)};
        return path;
    }
    const quint32 vertices = item.kind == dxf::Kind::Polyline ? vertexCount(item) : 0;
    if (vertices == 0)
        return path;
    path.points.emplace_back(n[0], n[1]);
    path.vertices.push_back(0);
    // A closed polyline has one segment more, from the last vertex back to the first: 4 vertices
    // give 4 segments closed and 3 open.
    const quint32 segments = (item.flags & dxf::Closed) ? vertices : vertices - 1;
    for (quint32 i = 0; i < segments; ++i) {
        const double* v = n + 3 * i;
        const double* w = n + 3 * ((i + 1) % vertices);
        BulgeArc arc;
        if (bulgeArc(v, w, &arc)) {
            const int steps = arcSteps(arc.sweep, arc.radius, tolerance);
            // Only the points between the ends come from the arc; the end is added below from the
            // vertex itself, so rounding cannot shift it.
            for (int s = 1; s < steps; ++s) {
                const double t = arc.start + arc.sweep * s / steps;
                path.points.emplace_back(arc.cx + arc.radius * std::cos(t), arc.cy + arc.radius * std::sin(t));
            }
        }
        path.points.emplace_back(w[0], w[1]);
        path.vertices.push_back(static_cast<quint32>(path.points.size() - 1));
    }
    return path;
}

bool runsOn(const dxf::Item& item)
{
    return item.kind == dxf::Kind::Conic || (item.flags & dxf::LinetypeGeneration);
}

ItemRuns::ItemRuns(const dxf::Geometry& g, const dxf::Item& item)
{
    const double* n = g.at(item);
    if (item.kind == dxf::Kind::Conic) {
        // Exact for a circle, an upper bound for an ellipse with perpendicular axes: axes 2 and 1
        // over a full turn give 12.57, where the true length is about 9.69.
        if (item.count >= 8)
            m_lengths.push_back(std::fabs(n[7] - n[6]) * std::max(std::hypot(n[2], n[3]), std::hypot(n[4], n[5])));
        return;
    }
    const quint32 vertices = item.kind == dxf::Kind::Polyline ? vertexCount(item) : 0;
    if (vertices == 0)
        return;
    const quint32 segments = (item.flags & dxf::Closed) ? vertices : vertices - 1;
    const bool runOn = runsOn(item);
    m_lengths.reserve(runOn ? 1 : segments);
    double total = 0;
    for (quint32 i = 0; i < segments; ++i) {
        const double* v = n + 3 * i;
        const double* w = n + 3 * ((i + 1) % vertices);
        BulgeArc arc;
        // The true arc length, which the chords of itemPath can only fall short of.
        const double length = bulgeArc(v, w, &arc) ? std::fabs(arc.sweep) * arc.radius : std::hypot(w[0] - v[0], w[1] - v[1]);
        if (runOn)
            total += length;
        else
            m_lengths.push_back(length);
    }
    if (runOn && segments > 0)
        m_lengths.push_back(total);
}

quint64 ItemRuns::dashes(const DashPattern& pattern, const DashLimits& limits) const
{
    // The negated comparison also turns away a period or limit that is not a number.
    if (pattern.continuous() || !(pattern.period() >= limits.minPeriod))
        return 0;
    quint64 count = 0;
    for (const double length : m_lengths) {
        const quint64 d = runDashes(length, pattern);
        count = count + d < count ? ~quint64(0) : count + d; // saturates
    }
    // The same limit as dashPath applies: with the defaults, one run may have 10,008 dashes. The
    // namespace is spelled out because the member mostDashes hides the free function.
    return count > cadplot::mostDashes(m_lengths.size(), limits) ? 0 : count;
}

quint64 ItemRuns::mostDashes(const DashLimits& limits) const
{
    return cadplot::mostDashes(m_lengths.size(), limits);
}

} // namespace cadplot
