// HATCH entities: boundaries read and flattened, filled (solid or
// gradient) or hatched with the pattern lines the entity stores.

#include "dxfcolors.h"
#include "fileint.h"
#include "groupvalues.h"
#include "hatchpattern.h"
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
    size_t position() const { return m_i; }
    void moveTo(size_t position) { m_i = position; }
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

using Ring = hatch::Ring;

// Curved edges are flattened within their size / this.
constexpr double kCurveFraction = 4000;

void polylinePath(Cursor& c, Ring& ring)
{
    const bool bulges = c.take(72) != 0;
    c.take(73);
    const int count = clampInt<int>(c.take(93), 0, 10000000);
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
    sweep(a, b);
    const double ux = elliptic ? mx : r, uy = elliptic ? my : 0;
    const double vx = elliptic ? -my * ratio : 0, vy = elliptic ? mx * ratio : r;
    // Steps within 1/4000 of the radius, as splines, so curved fills are smooth.
    const double big = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
    const double step = 2 * std::acos(1 - 1.0 / kCurveFraction);
    const int steps = big > 0 ? clampInt<int>(std::ceil((b - a) / step), 8, 1024) : 1;
    for (int s = 0; s <= steps; ++s) {
        const double t = a + (b - a) * s / steps;
        const double sinT = ccw ? std::sin(t) : -std::sin(t);
        put(ring, {cx + ux * std::cos(t) + vx * sinT, cy + uy * std::cos(t) + vy * sinT});
    }
}

void splineEdge(Cursor& c, Ring& ring)
{
    nurbs::Curve curve;
    curve.degree = clampInt<int>(c.take(94), 0, nurbs::kMaxDegree + 1);
    const bool rational = c.take(73) != 0;
    curve.periodic = c.take(74) != 0;
    const int knots = clampInt<int>(c.take(95), 0, 1000000);
    const int controls = clampInt<int>(c.take(96), 0, 1000000);
    for (int i = 0; i < knots && c.code() == 40; ++i)
        curve.knots.push_back(c.take(40));
    for (int i = 0; i < controls && c.code() == 10; ++i) {
        const double x = c.take(10), y = c.take(20);
        curve.controls.push_back({x, y});
        if (rational)
            curve.weights.push_back(c.code() == 42 ? c.take(42) : 1);
    }
    std::vector<nurbs::Point> fit;
    const int fits = c.code() == 97 ? clampInt<int>(c.take(97), 0, 1000000) : 0;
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
    const int edges = clampInt<int>(c.take(93), 0, 10000000);
    for (int e = 0; e < edges && c.code() == 72; ++e) {
        const int type = clampInt<int>(c.take(72), 0, 5); // 1 to 4; others end the path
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


// Pattern work (lines times edges crossed, dashes cut) allowed for one hatch
// and for all of a drawing's, so that a pattern far too fine for its area,
// or many of them, cost bounded time and memory. A hatch past either is
// plotted as its outline and named among what the plot leaves out.
constexpr std::uint64_t kHatchWork = 2'000'000;
constexpr std::uint64_t kDrawingHatchWork = 20'000'000;
// Pattern lines and dashes kept of one hatch; real patterns have a few.
constexpr size_t kMaxPatternLines = 256;
constexpr size_t kMaxDashes = 64;

enum class GradientShape { None, Linear, Cylinder, InvCylinder, Spherical, InvSpherical };

struct GradientData
{
    GradientShape shape = GradientShape::None;
    std::vector<quint32> colors; // RGB
    double angle = 0;            // radians
    bool oneColor = false;
    double tint = 0;
};

// What follows the boundary paths: style, pattern lines, gradient.
struct FillData
{
    hatch::Style style = hatch::Style::Normal;
    std::vector<hatch::PatternLine> lines;
    bool gradient = false;
    GradientData g;
};

GradientShape shapeNamed(std::string_view name)
{
    name = trimmed(name);
    std::string upper(name.substr(0, 32));
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper == "LINEAR")
        return GradientShape::Linear;
    if (upper == "CYLINDER")
        return GradientShape::Cylinder;
    if (upper == "INVCYLINDER")
        return GradientShape::InvCylinder;
    if (upper == "SPHERICAL")
        return GradientShape::Spherical;
    if (upper == "INVSPHERICAL")
        return GradientShape::InvSpherical;
    return GradientShape::None; // hemispherical and curved ones: their first colour
}

FillData fillData(Groups g, size_t from)
{
    FillData f;
    hatch::PatternLine* line = nullptr;
    bool inGradient = false;
    int pendingAci = -1; // a 63 not yet followed by its 421
    auto flushAci = [&] {
        if (pendingAci >= 0)
            f.g.colors.push_back(kAciRgb[static_cast<size_t>(pendingAci)]);
        pendingAci = -1;
    };
    for (size_t i = from; i < g.size(); ++i) {
        const int code = g[i].code;
        const double v = number(g[i].value);
        if (inGradient) {
            switch (code) {
            case 452: f.g.oneColor = v != 0; break;
            case 460: f.g.angle = v; break;
            case 462: f.g.tint = std::clamp(v, 0.0, 1.0); break;
            case 463: flushAci(); break;
            case 63: flushAci(); pendingAci = clampInt<int>(v, 1, 255); break;
            case 421:
                pendingAci = -1;
                if (f.g.colors.size() < 2)
                    f.g.colors.push_back(static_cast<quint32>(integer(g[i].value) & 0xffffff));
                break;
            case 470: f.g.shape = shapeNamed(g[i].value); break;
            default: break;
            }
            continue;
        }
        switch (code) {
        case 75: f.style = static_cast<hatch::Style>(clampInt<int>(v, 0, 2)); break;
        case 53:
            if (f.lines.size() < kMaxPatternLines) {
                f.lines.emplace_back();
                line = &f.lines.back();
                line->angle = v;
            } else {
                line = nullptr;
            }
            break;
        case 43: if (line) line->base[0] = v; break;
        case 44: if (line) line->base[1] = v; break;
        case 45: if (line) line->offset[0] = v; break;
        case 46: if (line) line->offset[1] = v; break;
        case 49: if (line && line->dashes.size() < kMaxDashes) line->dashes.push_back(v); break;
        case 450:
            f.gradient = v != 0;
            inGradient = true;
            break;
        default: break;
        }
    }
    flushAci();
    if (f.g.colors.size() > 2)
        f.g.colors.resize(2);
    return f;
}

quint32 mix(quint32 a, quint32 b, double t)
{
    quint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        out |= clampInt<quint32>(std::lround(ca + (cb - ca) * std::clamp(t, 0.0, 1.0)), 0, 255) << shift;
    }
    return out;
}

// Numbers a gradient fill appends to its rings (see Kind::Fill): shape
// (0 linear from the first point to the second, 1 radial round the first
// point through the second), the two points, then stop count and position
// RGB per stop. False when the gradient plots as its first colour alone.
bool gradientNumbers(const GradientData& gr, const Ocs& ocs, const std::vector<double>& world, QList<double>& out)
{
    if (gr.colors.empty() || gr.shape == GradientShape::None || world.size() < 2)
        return false;
    const quint32 c1 = gr.colors[0];
    // One colour: towards black (tint 0) or white (tint 1) from the colour itself at 0.5.
    const quint32 c2 = gr.oneColor ? (gr.tint < 0.5 ? mix(c1, 0x000000, (0.5 - gr.tint) * 2)
                                                    : mix(c1, 0xffffff, (gr.tint - 0.5) * 2))
                     : gr.colors.size() > 1 ? gr.colors[1] : c1;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (size_t i = 0; i + 1 < world.size(); i += 2) {
        x0 = std::min(x0, world[i]);
        x1 = std::max(x1, world[i]);
        y0 = std::min(y0, world[i + 1]);
        y1 = std::max(y1, world[i + 1]);
    }
    std::vector<std::pair<double, quint32>> stops;
    if (gr.shape == GradientShape::Spherical || gr.shape == GradientShape::InvSpherical) {
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        put(out, {1, cx, cy, cx + std::hypot(x1 - x0, y1 - y0) / 2, cy});
        const bool inv = gr.shape == GradientShape::InvSpherical;
        stops = {{0, inv ? c1 : c2}, {1, inv ? c2 : c1}}; // the second colour is the light in the middle
    } else {
        auto dir = ocs.vector(std::cos(gr.angle), std::sin(gr.angle));
        const double len = std::hypot(dir[0], dir[1]);
        if (!(len > 1e-12))
            dir = {1, 0};
        else
            dir = {dir[0] / len, dir[1] / len};
        double lo = INFINITY, hi = -INFINITY;
        for (size_t i = 0; i + 1 < world.size(); i += 2) {
            const double p = world[i] * dir[0] + world[i + 1] * dir[1];
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        put(out, {0, dir[0] * lo, dir[1] * lo, dir[0] * hi, dir[1] * hi});
        if (gr.shape == GradientShape::Linear)
            stops = {{0, c1}, {1, c2}};
        else if (gr.shape == GradientShape::Cylinder)
            stops = {{0, c1}, {0.5, c2}, {1, c1}};
        else
            stops = {{0, c2}, {0.5, c1}, {1, c2}};
    }
    out.push_back(double(stops.size()));
    for (const auto& [pos, rgb] : stops)
        put(out, {pos, double(rgb)});
    return true;
}

} // namespace

void GeometryBuilder::hatch(Groups g)
{
    Cursor c(g);
    if (!c.seek(91)) {
        unknown("HATCH");
        return;
    }
    const int paths = clampInt<int>(c.take(91), 0, 1000000);
    std::vector<Ring> rings;
    for (int p = 0; p < paths; ++p) {
        // Fewer paths than counted: the pattern data still follows the last one.
        const size_t last = c.position();
        if (!c.seek(92)) {
            c.moveTo(last);
            break;
        }
        // Flags that are no integer (7e77, 2.5) are refused and read as 0, an edge path.
        const long long flags = exactInt<long long>(c.take(92)).value_or(0);
        Ring ring;
        if (flags & 2)
            polylinePath(c, ring);
        else
            edgePath(c, ring);
        if (ring.size() >= 4)
            rings.push_back(std::move(ring));
    }
    FillData fill = fillData(g, c.position());
    const Ocs ocs = ocsOf(g);
    const double z = num(g, 30);
    auto& n = m_g.numbers;
    Style style = styleOf(g);
    auto budget = [&] {
        const std::uint64_t spent = std::min<std::uint64_t>(kDrawingHatchWork, m_g.hatchWork);
        return std::min(kHatchWork, kDrawingHatchWork - spent);
    };

    hatch::Selection chosen = hatch::ringsFor(std::move(rings), fill.style, budget());
    m_g.hatchWork += chosen.work;
    rings = std::move(chosen.rings);
    if ((intOf(g, 70) & 1) || fill.gradient) {
        std::vector<double> world;
        n.push_back(double(rings.size()));
        for (const Ring& ring : rings) {
            n.push_back(double(ring.size() / 2));
            for (size_t i = 0; i + 1 < ring.size(); i += 2) {
                const auto q = ocs.point(ring[i], ring[i + 1], z);
                put(n, {q[0], q[1]});
                if (fill.gradient)
                    put(world, {q[0], q[1]});
            }
        }
        quint8 flags = 0;
        if (fill.gradient && !fill.g.colors.empty()) {
            if (gradientNumbers(fill.g, ocs, world, n))
                flags = GradientFill;
            else
                style.color = kTrueColor | static_cast<qint32>(fill.g.colors[0]);
        }
        push(Kind::Fill, style, flags);
        return;
    }

    // Pattern hatches plot their pattern lines, not their boundary.
    const char* refusal = nullptr;
    if (fill.lines.empty()) {
        refusal = "HATCH pattern (no pattern lines)";
    } else {
        hatch::Segments s = hatch::clip(rings, fill.lines, budget());
        m_g.hatchWork += s.work;
        if (s.tooDense) {
            refusal = "HATCH pattern (too dense)";
        } else if (!s.xy.empty()) {
            // A path drops a line to its own start point, so a dot gets a
            // length far below a printer dot: its round caps draw it.
            double lo[2]{INFINITY, INFINITY}, hi[2]{-INFINITY, -INFINITY};
            for (const Ring& ring : rings) {
                for (size_t i = 0; i < ring.size(); ++i) {
                    lo[i % 2] = std::min(lo[i % 2], ring[i]);
                    hi[i % 2] = std::max(hi[i % 2], ring[i]);
                }
            }
            const double dot = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9}) * 1e-6;
            for (size_t i = 0; i + 3 < s.xy.size(); i += 4) {
                const bool isDot = s.xy[i] == s.xy[i + 2] && s.xy[i + 1] == s.xy[i + 3];
                const auto a = ocs.point(s.xy[i], s.xy[i + 1], z);
                const auto b = ocs.point(s.xy[i + 2] + (isDot ? dot : 0), s.xy[i + 3], z);
                put(n, {a[0], a[1], b[0], b[1]});
            }
            push(Kind::Segments, style);
        }
    }
    if (!refusal)
        return;
    unknown(refusal);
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
