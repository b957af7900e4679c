#include "nurbs.h"

#include <algorithm>
#include <cmath>

namespace dxf::nurbs {
namespace {

struct Homogeneous
{
    double x, y, w;
};

class Evaluator
{
public:
    Evaluator(const Curve& c) : m_c(c), m_d(static_cast<size_t>(c.degree) + 1) {}

    // de Boor on (x w, y w, w): the span k holds u in [knots[k], knots[k+1]].
    Point at(double u, size_t k)
    {
        const size_t p = static_cast<size_t>(m_c.degree);
        const auto& t = m_c.knots;
        for (size_t j = 0; j <= p; ++j) {
            const size_t i = j + k - p;
            const double w = m_c.weights.empty() ? 1.0 : m_c.weights[i];
            m_d[j] = {m_c.controls[i][0] * w, m_c.controls[i][1] * w, w};
        }
        for (size_t r = 1; r <= p; ++r) {
            for (size_t j = p; j >= r; --j) {
                const size_t i = j + k - p;
                const double denom = t[i + p - r + 1] - t[i];
                const double a = denom > 0 ? (u - t[i]) / denom : 0;
                m_d[j] = {(1 - a) * m_d[j - 1].x + a * m_d[j].x, (1 - a) * m_d[j - 1].y + a * m_d[j].y,
                          (1 - a) * m_d[j - 1].w + a * m_d[j].w};
            }
        }
        const Homogeneous& h = m_d[p];
        return {h.x / h.w, h.y / h.w};
    }

    // The span for u within the parameter range, for uniform sampling.
    size_t spanOf(double u) const
    {
        const auto& t = m_c.knots;
        const size_t p = static_cast<size_t>(m_c.degree), n = m_c.controls.size();
        auto it = std::upper_bound(t.begin() + static_cast<std::ptrdiff_t>(p),
                                   t.begin() + static_cast<std::ptrdiff_t>(n), u);
        size_t k = static_cast<size_t>(it - t.begin()) - 1;
        while (k > p && t[k] == t[k + 1])
            --k; // u at the end of the range: the last span that is not empty
        return std::clamp(k, p, n - 1);
    }

private:
    const Curve& m_c;
    std::vector<Homogeneous> m_d;
};

// Whether m is farther than tol from the chord a b (squared, no roots: hot).
bool offChord(const Point& m, const Point& a, const Point& b, double tol)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double len2 = dx * dx + dy * dy;
    const double mx = m[0] - a[0], my = m[1] - a[1];
    if (len2 == 0)
        return mx * mx + my * my > tol * tol;
    const double cross = mx * dy - my * dx;
    return cross * cross > tol * tol * len2;
}

Refusal check(const Curve& c)
{
    if (c.degree < 1 || c.degree > kMaxDegree)
        return Refusal::Degree;
    const size_t n = c.controls.size(), p = static_cast<size_t>(c.degree);
    if (n < p + 1)
        return Refusal::TooFewPoints;
    if (c.knots.size() != n + p + 1)
        return Refusal::KnotCount;
    for (size_t i = 1; i < c.knots.size(); ++i) {
        if (!(c.knots[i] >= c.knots[i - 1]))
            return Refusal::KnotOrder;
    }
    if (!(c.knots[n] > c.knots[p]) || !std::isfinite(c.knots[n] - c.knots[p]))
        return Refusal::KnotOrder;
    if (!c.weights.empty()) {
        if (c.weights.size() != n)
            return Refusal::Weights;
        for (const double w : c.weights) {
            if (!(w > 0) || !std::isfinite(w))
                return Refusal::Weights;
        }
    }
    return Refusal::None;
}

// Missing knots: clamped uniform, or for a periodic curve uniform with its
// first degree points repeated at the end, so it closes smoothly.
Curve withKnots(const Curve& in)
{
    Curve c = in; // degree and point count already checked
    const size_t p = static_cast<size_t>(c.degree);
    if (c.periodic) {
        for (size_t i = 0; i < p; ++i) {
            c.controls.push_back(c.controls[i]);
            if (!c.weights.empty())
                c.weights.push_back(c.weights[i]);
        }
        for (size_t i = 0; i < c.controls.size() + p + 1; ++i)
            c.knots.push_back(double(i));
        return c;
    }
    const size_t n = c.controls.size();
    for (size_t i = 0; i < n + p + 1; ++i)
        c.knots.push_back(double(std::clamp(i, p, n) - p));
    return c;
}

class Flattener
{
public:
    Flattener(const Curve& c, double tolerance, int budget, std::vector<Point>& out)
        : m_eval(c), m_tol(tolerance), m_budget(budget), m_out(out)
    {
    }

    void segment(const Point& a, double ta, const Point& b, double tb, size_t span, int depth)
    {
        if (depth < 24 && m_budget > 0) {
            const double tm = (ta + tb) / 2;
            const Point m = m_eval.at(tm, span);
            if (offChord(m, a, b, m_tol)) {
                --m_budget;
                segment(a, ta, m, tm, span, depth + 1);
                segment(m, tm, b, tb, span, depth + 1);
                return;
            }
        }
        m_out.push_back(b);
    }

    Evaluator& evaluator() { return m_eval; }

private:
    Evaluator m_eval;
    double m_tol;
    int m_budget; // points that may still be added by subdividing
    std::vector<Point>& m_out;
};

// Huge weights or coordinates can overflow to inf or nan: nothing to draw.
Flattened finite(Flattened f)
{
    for (const Point& pt : f.points) {
        if (!std::isfinite(pt[0]) || !std::isfinite(pt[1]))
            return {{}, Refusal::Overflow};
    }
    return f;
}

} // namespace

Flattened flatten(const Curve& input, double tolerance, int maxPoints)
{
    Flattened f;
    if (!(tolerance > 0) || maxPoints < 2) {
        f.refusal = Refusal::Tolerance;
        return f;
    }
    if (input.degree < 1 || input.degree > kMaxDegree)
        f.refusal = Refusal::Degree;
    else if (input.controls.size() < static_cast<size_t>(input.degree) + 1)
        f.refusal = Refusal::TooFewPoints;
    if (f.refusal != Refusal::None)
        return f;
    const Curve c = input.knots.empty() ? withKnots(input) : input;
    f.refusal = check(c);
    if (f.refusal != Refusal::None)
        return f;
    const size_t p = static_cast<size_t>(c.degree), n = c.controls.size();
    // Breaks between spans that are not empty.
    std::vector<size_t> spans;
    for (size_t k = p; k < n; ++k) {
        if (c.knots[k + 1] > c.knots[k])
            spans.push_back(k);
    }
    const size_t limit = static_cast<size_t>(maxPoints);
    if (spans.size() + 1 > limit) { // more spans than points: even samples
        Evaluator e(c);
        const double a = c.knots[p], b = c.knots[n];
        for (size_t i = 0; i < limit; ++i) {
            const double u = a + (b - a) * double(i) / double(limit - 1);
            f.points.push_back(e.at(u, e.spanOf(u)));
        }
        return finite(std::move(f));
    }
    // A few even pieces per span first, so a wave within a span is not
    // taken for a straight chord; then halve where the chord is too far.
    const size_t pieces = std::clamp<size_t>((limit - 1) / (2 * spans.size()), 1, 4);
    const int budget = static_cast<int>(limit - 1 - pieces * spans.size());
    f.points.reserve(std::min<size_t>(limit, 64 * spans.size() + 1));
    Flattener flattener(c, tolerance, budget, f.points);
    Evaluator& e = flattener.evaluator();
    Point prev = e.at(c.knots[p], spans.front());
    f.points.push_back(prev);
    for (const size_t k : spans) {
        const double a = c.knots[k], b = c.knots[k + 1];
        double ta = a;
        for (size_t i = 1; i <= pieces; ++i) {
            const double tb = i == pieces ? b : a + (b - a) * double(i) / double(pieces);
            const Point next = e.at(tb, k);
            flattener.segment(prev, ta, next, tb, k, 0);
            prev = next;
            ta = tb;
        }
    }
    return finite(std::move(f));
}

Curve throughPoints(const std::vector<Point>& input)
{
    std::vector<Point> q;
    for (const Point& pt : input) {
        if (q.empty() || pt != q.back())
            q.push_back(pt);
    }
    Curve c;
    if (q.size() < 3) { // a line, or a point
        c.degree = 1;
        c.controls = q;
        if (q.size() == 1) // a point: drawn as a line of no length
            c.controls.resize(2, q.front());
        return c; // no points at all: refused
    }
    const size_t m = q.size() - 1;
    auto pointAt = [&](std::ptrdiff_t i) -> Point { // mirrored past the ends
        if (i < 0)
            return {2 * q[0][0] - q[1][0], 2 * q[0][1] - q[1][1]};
        if (static_cast<size_t>(i) > m)
            return {2 * q[m][0] - q[m - 1][0], 2 * q[m][1] - q[m - 1][1]};
        return q[static_cast<size_t>(i)];
    };
    auto step = [](const Point& a, const Point& b) { return std::sqrt(std::hypot(b[0] - a[0], b[1] - a[1])); };
    c.degree = 3;
    c.controls.push_back(q[0]);
    for (size_t s = 0; s < m; ++s) {
        const auto i = static_cast<std::ptrdiff_t>(s);
        const Point p0 = pointAt(i - 1), p1 = pointAt(i), p2 = pointAt(i + 1), p3 = pointAt(i + 2);
        const double d0 = step(p0, p1), d1 = step(p1, p2), d2 = step(p2, p3);
        Point b1, b2;
        for (size_t x = 0; x < 2; ++x) {
            const double m1 = d1 * ((p1[x] - p0[x]) / d0 - (p2[x] - p0[x]) / (d0 + d1) + (p2[x] - p1[x]) / d1);
            const double m2 = d1 * ((p2[x] - p1[x]) / d1 - (p3[x] - p1[x]) / (d1 + d2) + (p3[x] - p2[x]) / d2);
            b1[x] = p1[x] + m1 / 3;
            b2[x] = p2[x] - m2 / 3;
        }
        c.controls.insert(c.controls.end(), {b1, b2, p2});
    }
    // Bézier pieces: every inner knot three times.
    c.knots = {0, 0, 0, 0};
    for (size_t s = 1; s < m; ++s)
        c.knots.insert(c.knots.end(), {double(s), double(s), double(s)});
    c.knots.insert(c.knots.end(), {double(m), double(m), double(m), double(m)});
    return c;
}

double relativeTolerance(const std::vector<Point>& points, double fraction)
{
    if (points.empty())
        return 1;
    double x0 = points[0][0], x1 = x0, y0 = points[0][1], y1 = y0;
    for (const Point& pt : points) {
        x0 = std::min(x0, pt[0]);
        x1 = std::max(x1, pt[0]);
        y0 = std::min(y0, pt[1]);
        y1 = std::max(y1, pt[1]);
    }
    const double size = std::hypot(x1 - x0, y1 - y0);
    return size > 0 && std::isfinite(size) ? size / fraction : 1; // a point: any tolerance will do
}

} // namespace dxf::nurbs
