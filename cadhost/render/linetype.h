#pragma once

// Linetype dashes: a path and a pattern in, the dashes to draw out, both in
// drawing units. Each run of the path gets the pattern as CAD programs fit
// it ("A" alignment): the run starts and ends with a dash at least half as
// long as the pattern's first, lengthened by what whole periods leave over;
// a run shorter than one period draws whole. A path restarts the pattern at
// each of its vertices, or runs it on across them (linetype generation).

#include <QPointF>
#include <QtGlobal>

#include <optional>
#include <span>
#include <vector>

namespace cadplot {

class DashPattern
{
public:
    DashPattern() = default; // continuous
    // DXF elements (dash > 0, gap < 0, dot 0), each multiplied by scale. A
    // pattern without a gap, without a dash or dot, or with a length that is
    // not a finite positive number is continuous.
    DashPattern(std::span<const double> elements, double scale);

    bool continuous() const { return m_elements.empty(); }
    double period() const { return m_period; }
    // Dashes and dots drawn in one period.
    quint64 dashesPerPeriod() const { return m_elements.size() / 2; }
    // Dash, gap, dash, gap...: each a length >= 0 (a dot's is 0), from the
    // first dash on, neighbours of one kind merged.
    const std::vector<double>& elements() const { return m_elements; }
    // The same pattern with every length multiplied by factor (> 0).
    DashPattern scaled(double factor) const
    {
        DashPattern p = *this;
        for (double& e : p.m_elements)
            e *= factor;
        p.m_period *= factor;
        return p;
    }

private:
    std::vector<double> m_elements;
    double m_period = 0;
};

// A path in drawing units: its points, and which of them are its vertices,
// where the pattern restarts (the others come from flattening arcs).
struct DashPath
{
    std::vector<QPointF> points;
    std::vector<quint32> vertices; // ascending; the first is 0, the last points.size() - 1
};

struct Dashes
{
    std::vector<QPointF> points; // each dash's points in turn
    std::vector<quint32> starts; // where each dash begins in points; a dot has one point
    quint64 pieces = 0;          // dashes fitted, before those meeting at a vertex were joined
};

// When a pattern is too fine to draw, the path draws continuous.
struct DashLimits
{
    // At most this many dashes for one path, and perRun more for each run.
    quint64 perPath = 10'000;
    quint64 perRun = 8;
    // A pattern whose period is shorter (in the path's units) is too fine to see.
    double minPeriod = 0;
};

// The dashes (dots included) fitted to one run of this length: 1 when the
// run is shorter than a period or the pattern continuous. Saturates.
quint64 runDashes(double length, const DashPattern& pattern);

// The most dashes a path of this many runs draws; with more it draws continuous.
quint64 mostDashes(quint64 runs, const DashLimits& limits);

// The dashes of a path; runOn: the pattern runs on across its vertices.
// nullopt when the path draws continuous: a continuous pattern, a pattern
// too fine for the limits, a path of no length.
std::optional<Dashes> dashPath(const DashPath& path, bool runOn, const DashPattern& pattern,
                               const DashLimits& limits = {});

} // namespace cadplot
