#include "hatchpattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dxf::hatch {
namespace {

struct Box
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

Box boxOf(const Ring& r)
{
    Box b;
    for (size_t i = 0; i + 1 < r.size(); i += 2) {
        b.x0 = std::min(b.x0, r[i]);
        b.x1 = std::max(b.x1, r[i]);
        b.y0 = std::min(b.y0, r[i + 1]);
        b.y1 = std::max(b.y1, r[i + 1]);
    }
    return b;
}

// Crossing count of a ray from (x, y) towards +x.
bool inside(const Ring& r, double x, double y)
{
    bool in = false;
    const size_t n = r.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = r[2 * i], yi = r[2 * i + 1], xj = r[2 * j], yj = r[2 * j + 1];
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
            in = !in;
    }
    return in;
}

struct Crossing
{
    double line; // the line's index in its family, a whole number
    double t;    // along the line from its base point
    bool operator<(const Crossing& o) const { return line < o.line || (line == o.line && t < o.t); }
};

// Cuts [t0, t1] of one line into the pattern's dashes; false once the work
// limit is passed.
class DashCutter
{
public:
    DashCutter(const PatternLine& p, std::vector<double>& out, std::uint64_t& work, std::uint64_t limit)
        : m_dashes(p.dashes), m_out(out), m_work(work), m_limit(limit)
    {
        for (const double e : p.dashes)
            m_period += std::fabs(e);
    }

    bool cut(double ox, double oy, double dx, double dy, double t0, double t1)
    {
        auto emit = [&](double a, double b) {
            m_out.insert(m_out.end(), {ox + a * dx, oy + a * dy, ox + b * dx, oy + b * dy});
            return ++m_work <= m_limit;
        };
        // Too short a period to tell from a line (or none): continuous.
        if (!(m_period > 1e-12 * std::max({1.0, std::fabs(t0), std::fabs(t1)})))
            return emit(t0, t1);
        for (double period = std::floor(t0 / m_period);; ++period) {
            double pos = period * m_period;
            if (pos >= t1)
                return true;
            for (const double e : m_dashes) {
                if (++m_work > m_limit)
                    return false;
                const double end = pos + std::fabs(e);
                if (e > 0 && end > t0 && pos < t1) {
                    if (!emit(std::max(pos, t0), std::min(end, t1)))
                        return false;
                } else if (e == 0 && pos >= t0 && pos <= t1) {
                    if (!emit(pos, pos))
                        return false;
                }
                pos = end;
                if (pos >= t1)
                    return true;
            }
        }
    }

private:
    const std::vector<double>& m_dashes;
    std::vector<double>& m_out;
    std::uint64_t& m_work;
    std::uint64_t m_limit;
    double m_period = 0;
};

} // namespace

Selection ringsFor(std::vector<Ring> rings, Style style, std::uint64_t workLimit)
{
    Selection s;
    if (style == Style::Normal || rings.size() < 2) {
        s.rings = std::move(rings);
        return s;
    }
    std::vector<Box> boxes;
    boxes.reserve(rings.size());
    for (const Ring& r : rings)
        boxes.push_back(boxOf(r));
    // How many rings hold each one: one corner of it tested against each other.
    std::vector<int> depth(rings.size(), 0);
    for (size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].size() < 2)
            continue;
        const double x = rings[i][0], y = rings[i][1];
        for (size_t j = 0; j < rings.size(); ++j) {
            s.work += 1;
            if (j == i || rings[j].size() < 6 || !boxes[j].contains(x, y))
                continue;
            s.work += rings[j].size() / 2;
            if (s.work > workLimit) { // too costly to find out: the normal style
                s.rings = std::move(rings);
                return s;
            }
            depth[i] += inside(rings[j], x, y) ? 1 : 0;
        }
    }
    const int deepest = style == Style::Outer ? 1 : 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        if (depth[i] <= deepest)
            s.rings.push_back(std::move(rings[i]));
    }
    return s;
}

Segments clip(const std::vector<Ring>& rings, const std::vector<PatternLine>& lines, std::uint64_t workLimit)
{
    Segments out;
    auto refuse = [&] {
        out.xy.clear();
        out.xy.shrink_to_fit();
        out.tooDense = true;
        return out;
    };
    std::uint64_t edges = 0;
    for (const Ring& r : rings)
        edges += r.size() / 2;
    std::vector<Crossing> crossings;
    for (const PatternLine& p : lines) {
        out.work += edges;
        if (out.work > workLimit)
            return refuse();
        const double a = p.angle * std::numbers::pi / 180;
        const double dx = std::cos(a), dy = std::sin(a);
        // Lines lie this far apart, and the next line's base point this far
        // along it; an offset along the lines makes no family at all.
        const double spacing = dx * p.offset[1] - dy * p.offset[0];
        const double shift = dx * p.offset[0] + dy * p.offset[1];
        if (!(std::fabs(spacing) > 0) || !std::isfinite(spacing) || !std::isfinite(shift))
            continue;
        auto lineAt = [&](double x, double y) { return (dx * (y - p.base[1]) - dy * (x - p.base[0])) / spacing; };

        // Edge from a to b crosses the lines k with min <= k < max, so a
        // corner on a line counts once where the boundary passes it and
        // twice (an empty span) where it only touches it.
        double count = 0;
        for (const Ring& r : rings) {
            const size_t n = r.size() / 2;
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const double ka = lineAt(r[2 * j], r[2 * j + 1]), kb = lineAt(r[2 * i], r[2 * i + 1]);
                if (!std::isfinite(ka) || !std::isfinite(kb))
                    return refuse();
                count += std::ceil(std::max(ka, kb)) - std::ceil(std::min(ka, kb));
            }
        }
        if (count > double(workLimit - out.work))
            return refuse();
        out.work += static_cast<std::uint64_t>(count);
        crossings.clear();
        crossings.reserve(static_cast<size_t>(count));
        for (const Ring& r : rings) {
            const size_t n = r.size() / 2;
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const double ax = r[2 * j], ay = r[2 * j + 1], bx = r[2 * i], by = r[2 * i + 1];
                const double ka = lineAt(ax, ay), kb = lineAt(bx, by);
                const double last = std::ceil(std::max(ka, kb));
                for (double k = std::ceil(std::min(ka, kb)); k < last; ++k) {
                    const double u = (k - ka) / (kb - ka);
                    const double x = ax + u * (bx - ax), y = ay + u * (by - ay);
                    crossings.push_back({k, dx * (x - p.base[0]) + dy * (y - p.base[1]) - k * shift});
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        DashCutter cutter(p, out.xy, out.work, workLimit);
        for (size_t i = 0; i < crossings.size();) {
            size_t end = i;
            while (end < crossings.size() && crossings[end].line == crossings[i].line)
                ++end;
            const double k = crossings[i].line;
            const double ox = p.base[0] + k * p.offset[0], oy = p.base[1] + k * p.offset[1];
            // Inside between the first and second crossing, the third and fourth...
            for (size_t c = i; c + 1 < end; c += 2) {
                if (crossings[c + 1].t > crossings[c].t
                    && !cutter.cut(ox, oy, dx, dy, crossings[c].t, crossings[c + 1].t))
                    return refuse();
            }
            i = end;
        }
    }
    return out;
}

} // namespace dxf::hatch
