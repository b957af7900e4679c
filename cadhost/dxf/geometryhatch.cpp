// HATCH boundaries: solid hatches fill them, pattern hatches draw them.

#include "groupvalues.h"
#include "nurbs.h"

namespace dxf {
namespace {

// Reads a record's groups in order; a group that is not where it is
// expected reads as 0 and is not consumed.
class Cursor
{
public:
    explicit Cursor(Groups g, size_t start = 0) : m_g(g), m_i(start) {}
    bool atEnd() const { return m_i >= m_g.size(); }
    int code() const { return atEnd() ? -1 : m_g[m_i].code; }
    double take(int code)
    {
        if (this->code() != code)
            return 0;
        return number(m_g[m_i++].value);
    }
    void skip() { ++m_i; }
    // Moves to the next group with this code; false when there is none.
    bool seek(int code)
    {
        while (!atEnd() && m_g[m_i].code != code)
            ++m_i;
        return !atEnd();
    }

private:
    Groups m_g;
    size_t m_i;
};

using Ring = std::vector<double>; // x y pairs

// Curved edges are flattened within their size / this.
constexpr double kCurveFraction = 4000;

void polylinePath(Cursor& c, Ring& ring)
{
    const bool bulges = c.take(72) != 0;
    c.take(73);
    const int count = static_cast<int>(std::clamp(c.take(93), 0.0, 1e7));
    std::vector<double> xyb;
    for (int i = 0; i < count && c.code() == 10; ++i) {
        const double x = c.take(10), y = c.take(20);
        put(xyb, {x, y, bulges ? c.take(42) : 0});
    }
    for (size_t i = 0; i < xyb.size(); i += 3) {
        put(ring, {xyb[i], xyb[i + 1]});
        const double b = xyb[i + 2];
        if (b == 0)
            continue;
        const size_t j = (i + 3) % xyb.size();
        const double dx = xyb[j] - xyb[i], dy = xyb[j + 1] - xyb[i + 1];
        const double chord = std::hypot(dx, dy);
        if (chord == 0)
            continue;
        const double theta = 4 * std::atan(b);
        const double r = chord / (2 * std::sin(theta / 2));
        const double h = r * std::cos(theta / 2);
        const double cx = (xyb[i] + xyb[j]) / 2 - dy / chord * h, cy = (xyb[i + 1] + xyb[j + 1]) / 2 + dx / chord * h;
        const double a = std::atan2(xyb[i + 1] - cy, xyb[i] - cx);
        for (int s = 1; s < 16; ++s) {
            const double t = a + theta * s / 16;
            put(ring, {cx + std::fabs(r) * std::cos(t), cy + std::fabs(r) * std::sin(t)});
        }
    }
}

void arcEdge(Cursor& c, Ring& ring, bool elliptic)
{
    const double cx = c.take(10), cy = c.take(20);
    double mx = 0, my = 0, ratio = 1, r = 0;
    if (elliptic) {
        mx = c.take(11);
        my = c.take(21);
        ratio = c.take(40);
    } else {
        r = c.take(40);
    }
    double a = c.take(50) * kDeg, b = c.take(51) * kDeg;
    const bool ccw = c.take(73) != 0;
    if (!ccw) { // clockwise edges give their angles mirrored
        a = -a;
        b = -b;
    }
    while (b <= a)
        b += 2 * kPi;
    const double ux = elliptic ? mx : r, uy = elliptic ? my : 0;
    const double vx = elliptic ? -my * ratio : 0, vy = elliptic ? mx * ratio : r;
    // Steps within 1/4000 of the radius, as splines, so curved fills are smooth.
    const double big = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
    const double step = 2 * std::acos(1 - 1.0 / kCurveFraction);
    const int steps = big > 0 ? std::clamp(static_cast<int>(std::ceil((b - a) / step)), 8, 1024) : 1;
    for (int s = 0; s <= steps; ++s) {
        const double t = a + (b - a) * s / steps;
        const double sinT = ccw ? std::sin(t) : -std::sin(t);
        put(ring, {cx + ux * std::cos(t) + vx * sinT, cy + uy * std::cos(t) + vy * sinT});
    }
}

void splineEdge(Cursor& c, Ring& ring)
{
    nurbs::Curve curve;
    curve.degree = static_cast<int>(std::clamp(c.take(94), 0.0, double(nurbs::kMaxDegree + 1)));
    const bool rational = c.take(73) != 0;
    curve.periodic = c.take(74) != 0;
    const int knots = static_cast<int>(std::clamp(c.take(95), 0.0, 1e6));
    const int controls = static_cast<int>(std::clamp(c.take(96), 0.0, 1e6));
    for (int i = 0; i < knots && c.code() == 40; ++i)
        curve.knots.push_back(c.take(40));
    for (int i = 0; i < controls && c.code() == 10; ++i) {
        const double x = c.take(10), y = c.take(20);
        curve.controls.push_back({x, y});
        if (rational)
            curve.weights.push_back(c.code() == 42 ? c.take(42) : 1);
    }
    std::vector<nurbs::Point> fit;
    const int fits = c.code() == 97 ? static_cast<int>(std::clamp(c.take(97), 0.0, 1e6)) : 0;
    for (int i = 0; i < fits && c.code() == 11; ++i) {
        const double x = c.take(11), y = c.take(21);
        fit.push_back({x, y});
    }
    for (const int code : {12, 22, 13, 23})
        c.take(code);
    if (curve.controls.empty())
        curve = nurbs::throughPoints(fit);
    auto flat = nurbs::flatten(curve, nurbs::relativeTolerance(curve.controls, kCurveFraction));
    // A curve that cannot be evaluated keeps its control points, so the ring stays closed.
    const auto& points = flat.points.empty() ? curve.controls : flat.points;
    for (const auto& p : points)
        put(ring, {p[0], p[1]});
}

void edgePath(Cursor& c, Ring& ring)
{
    const int edges = static_cast<int>(std::clamp(c.take(93), 0.0, 1e7));
    for (int e = 0; e < edges && c.code() == 72; ++e) {
        const int type = static_cast<int>(c.take(72));
        if (type == 1) {
            const double x1 = c.take(10), y1 = c.take(20), x2 = c.take(11), y2 = c.take(21);
            put(ring, {x1, y1, x2, y2});
        } else if (type == 2 || type == 3) {
            arcEdge(c, ring, type == 3);
        } else if (type == 4) {
            splineEdge(c, ring);
        } else {
            return;
        }
    }
}

} // namespace

void GeometryBuilder::hatch(Groups g)
{
    Cursor c(g);
    if (!c.seek(91)) {
        unknown("HATCH");
        return;
    }
    const int paths = static_cast<int>(std::clamp(c.take(91), 0.0, 1e6));
    std::vector<Ring> rings;
    for (int p = 0; p < paths && c.seek(92); ++p) {
        const long long flags = static_cast<long long>(c.take(92));
        Ring ring;
        if (flags & 2)
            polylinePath(c, ring);
        else
            edgePath(c, ring);
        if (ring.size() >= 4)
            rings.push_back(std::move(ring));
    }
    const Ocs ocs = ocsOf(g);
    const double z = num(g, 30);
    auto& n = m_g.numbers;
    const Style style = styleOf(g);
    if (intOf(g, 70) & 1) {
        n.push_back(double(rings.size()));
        for (const Ring& ring : rings) {
            n.push_back(double(ring.size() / 2));
            for (size_t i = 0; i + 1 < ring.size(); i += 2) {
                const auto q = ocs.point(ring[i], ring[i + 1], z);
                put(n, {q[0], q[1]});
            }
        }
        push(Kind::Fill, style);
        return;
    }
    for (const Ring& ring : rings) {
        m_start = static_cast<quint32>(n.size());
        for (size_t i = 0; i + 1 < ring.size(); i += 2) {
            const auto q = ocs.point(ring[i], ring[i + 1], z);
            put(n, {q[0], q[1], 0});
        }
        n.push_back(0);
        push(Kind::Polyline, style, Closed);
    }
}

} // namespace dxf
