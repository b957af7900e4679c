/*
 * Cuts outlines, filled rings and single lines down to a rectangle, and judges whether a transform
 * is fit for use. DevicePath records moves, lines and cubics already mapped through its transform;
 * bounds and clipped replay that record, stepping through operations and points together. clipped
 * hands each piece to a Cutter, which drops what is outside, keeps curves that are wholly inside
 * and halves those that may cross the edge. Fills take another way, through clippedFill, because a
 * cut area has to be closed along the box's sides, which an outline must not be. Points that are
 * not finite widen no box and reach no clipped path.
 */
#include "pageclip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadplot {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kDeepest = 64;              // halvings of a curve that crosses the box's edge
constexpr size_t kMostPieces = 1u << 20;  // pieces one path may be cut into

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A QRectF may have a negative width or height. Sorting its sides once lets the comparisons and
// std::clamp calls below rely on left <= right and top <= bottom.
struct Edges
{
    double left, right, top, bottom;
    explicit Edges(const QRectF& r)
        : left(std::min(r.left(), r.right())), right(std::max(r.left(), r.right())),
          top(std::min(r.top(), r.bottom())), bottom(std::max(r.top(), r.bottom()))
    {
    }
};

// Liang–Barsky: narrows [*t0, *t1] to the part of p + t d inside the edges,
// noting which edge (left, right, top, bottom) each end was cut on; false
// when none of it is inside.
bool clipRange(QPointF p, QPointF d, const Edges& e, double* t0, double* t1, int* edge0, int* edge1)
{
    // Each row is a pair (a, b) meaning that a point at t is inside that edge when a * t <= b. The
    // row order is the edge number handed back, which cutSegment uses as an index.
    const double edges[4][2] = {{-d.x(), p.x() - e.left}, {d.x(), e.right - p.x()},
                                {-d.y(), p.y() - e.top}, {d.y(), e.bottom - p.y()}};
    for (int i = 0; i < 4; ++i) {
        const auto& edge = edges[i];
        // The line runs parallel to this edge, so it is either outside it altogether or not
        // limited by it.
        if (edge[0] == 0) {
            if (edge[1] < 0)
                return false;
            continue;
        }
        const double t = edge[1] / edge[0];
        // A negative factor means the line enters across this edge, a positive one that it leaves.
        // From x = -5 with d.x = 20 and a box from 0 to 10, the left edge gives t = 0.25 and the
        // right edge t = 0.75.
        if (edge[0] < 0 && t > *t0) {
            *t0 = t;
            *edge0 = i;
        } else if (edge[0] > 0 && t < *t1) {
            *t1 = t;
            *edge1 = i;
        }
        // Equal ends pass, so a line that merely touches a corner still counts as inside.
        if (*t0 > *t1)
            return false;
    }
    return true;
}

// clipSegment with the edges worked out once, for a cutter's every segment.
bool cutSegment(QPointF& a, QPointF& b, const Edges& e)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    if (!std::isfinite(dx) || !std::isfinite(dy)) // ends far apart at the edge of the doubles
        return false;
    double t0 = 0, t1 = 1;
    int edge0 = -1, edge1 = -1; // which edge each cut is on
    if (!clipRange(a, QPointF(dx, dy), e, &t0, &t1, &edge0, &edge1))
        return false;
    // A cut lies on its edge exactly, whatever the rounding of ends far away.
    const double at[4] = {e.left, e.right, e.top, e.bottom};
    // Both cuts are measured from the original start, which the first cut overwrites.
    const QPointF from = a;
    auto cut = [&](double t, int edge) {
        QPointF p(from.x() + t * dx, from.y() + t * dy);
        if (edge < 2)
            p.setX(at[edge]);
        else
            p.setY(at[edge]);
        return p;
    };
    if (edge0 >= 0)
        a = cut(t0, edge0);
    if (edge1 >= 0)
        b = cut(t1, edge1);
    // Rounding may leave a cut end a hair outside.
    a = QPointF(std::clamp(a.x(), e.left, e.right), std::clamp(a.y(), e.top, e.bottom));
    b = QPointF(std::clamp(b.x(), e.left, e.right), std::clamp(b.y(), e.top, e.bottom));
    return true;
}

// A Bézier curve stays within the hull of its control points, so this box encloses the whole
// curve, though often with room to spare.
Box controlBox(const QPointF* p, int n)
{
    Box b;
    for (int i = 0; i < n; ++i)
        b.include(p[i]);
    return b;
}

bool within(const Box& b, const Edges& e)
{
    return !b.empty && b.min[0] >= e.left && b.max[0] <= e.right && b.min[1] >= e.top && b.max[1] <= e.bottom;
}

// An empty box is apart from everything and within nothing. A box that is neither apart nor within
// may cross an edge, or only have control points that do.
bool apart(const Box& b, const Edges& e)
{
    return b.empty || b.max[0] < e.left || b.min[0] > e.right || b.max[1] < e.top || b.min[1] > e.bottom;
}

// The Bézier a c1 c2 b is this close to its chord everywhere (a bound).
bool flat(const QPointF* p, double tolerance)
{
    // Measures how far the inner control points are from the thirds of the chord, where they would
    // make the curve the chord itself. The curve strays at most three quarters of the larger
    // distance: with both 0.1 off, by 0.075.
    const QPointF d1 = p[1] - (2 * p[0] + p[3]) / 3, d2 = p[2] - (p[0] + 2 * p[3]) / 3;
    return std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y())) <= tolerance;
}

// One axis of a cubic: its extremes inside (0, 1) widen the box.
void cubicExtremes(const QPointF* p, Box& box)
{
    for (int axis = 0; axis < 2; ++axis) {
        auto at = [&](int i) { return axis == 0 ? p[i].x() : p[i].y(); };
        // a t² + b t + c is a third of the curve's derivative on this axis, so its roots are where
        // the curve turns back. Values 0, 1, 1, 0 give a = 0, b = -2, c = 1 and t = 0.5, where the
        // curve reaches 0.75 although its control points reach 1.
        const double a = at(3) - 3 * at(2) + 3 * at(1) - at(0);
        const double b = 2 * (at(2) - 2 * at(1) + at(0));
        const double c = at(1) - at(0);
        double roots[2];
        int count = 0;
        // With a next to nothing against b and c, dividing by it would blow up rounding, so the
        // equation is solved as a linear one.
        if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c))) {
            if (b != 0)
                roots[count++] = -c / b;
        } else {
            const double disc = b * b - 4 * a * c;
            if (disc >= 0) {
                const double s = std::sqrt(disc);
                roots[count++] = (-b + s) / (2 * a);
                roots[count++] = (-b - s) / (2 * a);
            }
        }
        for (int i = 0; i < count; ++i) {
            const double t = roots[i];
            // Negated so that a root that is not a number is dropped too: four equal values make
            // a, b and c zero, and the division gives 0/0.
            if (!(t > 0 && t < 1))
                continue;
            const double u = 1 - t;
            box.include(u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3]);
        }
    }
}

// Builds the clipped outline piece by piece. It remembers where its output last ended and starts a
// new subpath only when the next piece begins elsewhere, so pieces that meet stay joined. Pieces
// must therefore arrive in path order.
class Cutter
{
public:
    // The floor on the tolerance keeps a zero or negative one from driving every crossing curve to
    // the full depth of halving.
    Cutter(const QRectF& box, double tolerance) : m_e(box), m_tolerance(std::max(tolerance, 1e-6)) {}

    void line(QPointF a, QPointF b)
    {
        // cutSegment moves a and b to the cut ends, so the code below sees only the inside part.
        // spend comes last, so segments that miss the box do not use up the budget.
        if (!finite(a) || !finite(b) || !cutSegment(a, b, m_e) || !spend())
            return;
        if (!m_penAt || m_pen != a)
            m_out.moveTo(a);
        m_out.lineTo(b);
        m_pen = b;
        m_penAt = true;
    }

    void cubic(const QPointF* p, int depth)
    {
        const Box b = controlBox(p, 4);
        // Every curve visited costs a piece, including one that is then halved, so the budget
        // limits the recursion as well as the output.
        if (apart(b, m_e) || !spend())
            return;
        if (within(b, m_e)) {
            if (!m_penAt || m_pen != p[0])
                m_out.moveTo(p[0]);
            m_out.cubicTo(p[1], p[2], p[3]);
            m_pen = p[3];
            m_penAt = true;
            return;
        }
        // Only stretches that are not wholly inside become chords, and line then cuts them at the
        // edge; curves inside keep their exact shape.
        if (depth >= kDeepest || flat(p, m_tolerance)) {
            line(p[0], p[3]);
            return;
        }
        // de Casteljau at one half.
        const QPointF ab = (p[0] + p[1]) / 2, bc = (p[1] + p[2]) / 2, cd = (p[2] + p[3]) / 2;
        const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, mid = (abc + bcd) / 2;
        // The halves share mid and are cut in order, which lets the second go on from where the
        // first ended.
        const QPointF first[4] = {p[0], ab, abc, mid}, second[4] = {mid, bcd, cd, p[3]};
        cubic(first, depth + 1);
        cubic(second, depth + 1);
    }

    QPainterPath take() { return std::move(m_out); }

private:
    // Once the budget is spent this stays false, and further pieces are left out.
    bool spend() { return ++m_pieces <= kMostPieces; }

    Edges m_e;
    double m_tolerance;
    QPainterPath m_out;
    QPointF m_pen;
    // False until something has been written; m_pen means nothing before that.
    bool m_penAt = false;
    size_t m_pieces = 0;
};

// The part of ring on the inner side of one edge (Sutherland–Hodgman).
template <class Inside, class Cross>
QPolygonF clipRing(const QPolygonF& ring, Inside inside, Cross cross)
{
    QPolygonF out;
    if (ring.isEmpty())
        return out;
    // Starting from the last point takes in the closing edge, so the ring need not repeat its
    // first point.
    QPointF prev = ring.constLast();
    bool prevIn = inside(prev);
    for (const QPointF& p : ring) {
        const bool in = inside(p);
        // cross is called only for ends on different sides of the edge, so their coordinates
        // differ and its division is never by zero.
        if (in != prevIn)
            out << cross(prev, p);
        if (in)
            out << p;
        prev = p;
        prevIn = in;
    }
    return out;
}

} // namespace

void Box::include(QPointF p)
{
    if (!finite(p))
        return;
    if (empty) {
        min[0] = max[0] = p.x();
        min[1] = max[1] = p.y();
        empty = false;
        return;
    }
    min[0] = std::min(min[0], p.x());
    min[1] = std::min(min[1], p.y());
    max[0] = std::max(max[0], p.x());
    max[1] = std::max(max[1], p.y());
}

void Box::include(const Box& other)
{
    // min and max carry no meaning while a box is empty, so they must not be merged.
    if (other.empty)
        return;
    include(QPointF(other.min[0], other.min[1]));
    include(QPointF(other.max[0], other.max[1]));
}

QRectF Box::rect() const
{
    return empty ? QRectF() : QRectF(QPointF(min[0], min[1]), QPointF(max[0], max[1]));
}

bool Box::liesIn(const QRectF& r) const
{
    // An empty box lies in no rectangle.
    return within(*this, Edges(r));
}

void DevicePath::moveTo(QPointF p)
{
    // Kept in mapped form, as closeSubpath records it again without mapping.
    m_start = m_t.map(p);
    m_hasStart = true;
    m_ops.push_back(Op::Move);
    m_points.push_back(m_start);
}

void DevicePath::lineTo(QPointF p)
{
    if (!m_hasStart) {
        moveTo(p);
        return;
    }
    m_ops.push_back(Op::Line);
    m_points.push_back(m_t.map(p));
}

void DevicePath::cubicTo(QPointF c1, QPointF c2, QPointF end)
{
    // With no current point the curve starts at its own first control point.
    if (!m_hasStart)
        moveTo(c1);
    m_ops.push_back(Op::Cubic);
    m_points.push_back(m_t.map(c1));
    m_points.push_back(m_t.map(c2));
    m_points.push_back(m_t.map(end));
}

void DevicePath::closeSubpath()
{
    // Nothing has been drawn since the last move, so there is nothing to close. Otherwise closing
    // is recorded as a plain line to the start, and a later lineTo goes on from there.
    if (!m_hasStart || m_ops.empty() || m_ops.back() == Op::Move)
        return;
    m_ops.push_back(Op::Line);
    m_points.push_back(m_start);
}

void DevicePath::conic(QPointF c, QPointF u, QPointF v, double t0, double t1, bool moveFirst)
{
    double sweep = t1 - t0;
    if (!std::isfinite(t0) || !std::isfinite(sweep))
        return;
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
    // One piece per quarter turn or part of it. The small subtraction keeps rounding from adding a
    // piece, so a full turn takes 4 and not 5.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // The handle length that makes a cubic follow a circular arc, about 0.5523 for a quarter turn.
    // It takes the sign of the step, so handles also point the right way when the sweep is
    // negative.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
    auto along = [&](double t) { return -u * std::sin(t) + v * std::cos(t); };
    for (int i = 0; i < pieces; ++i) {
        // The last piece ends at the full sweep itself rather than at a sum of steps.
        const double a = t0 + i * step, b = i + 1 == pieces ? t0 + sweep : a + step;
        const QPointF p0 = at(a), p3 = at(b);
        if (i == 0) {
            if (moveFirst || !m_hasStart)
                moveTo(p0);
            else
                lineTo(p0);
        }
        cubicTo(p0 + k * along(a), p3 - k * along(b), p3);
    }
}

Box DevicePath::bounds() const
{
    Box box;
    // Moves and lines use one point and cubics three; this must match what the recording methods
    // push, or all later points are misread.
    size_t k = 0;
    QPointF current;
    for (const Op op : m_ops) {
        if (op == Op::Cubic) {
            const QPointF p[4] = {current, m_points[k], m_points[k + 1], m_points[k + 2]};
            // The start needs no including, since the operation before ended there; the turning
            // points in between are added only when all four points are finite.
            box.include(p[3]);
            if (finite(p[0]) && finite(p[1]) && finite(p[2]) && finite(p[3]))
                cubicExtremes(p, box);
            current = p[3];
            k += 3;
        } else {
            current = m_points[k++];
            box.include(current);
        }
    }
    return box;
}

QPainterPath DevicePath::clipped(const QRectF& box, double tolerance) const
{
    Cutter cut(box, tolerance);
    size_t k = 0;
    QPointF current;
    for (const Op op : m_ops) {
        switch (op) {
        // A move writes nothing itself, as the Cutter makes its own when a piece needs one.
        case Op::Move:
            current = m_points[k++];
            break;
        case Op::Line:
            cut.line(current, m_points[k]);
            current = m_points[k++];
            break;
        case Op::Cubic: {
            const QPointF p[4] = {current, m_points[k], m_points[k + 1], m_points[k + 2]};
            if (finite(p[0]) && finite(p[1]) && finite(p[2]) && finite(p[3]))
                cut.cubic(p, 0);
            current = p[3];
            k += 3;
            break;
        }
        }
    }
    return cut.take();
}

QPainterPath clippedFill(const std::vector<QPolygonF>& rings, const QRectF& box)
{
    const Edges e(box);
    QPainterPath path;
    // With this rule a ring inside another cuts a hole, whichever way either of them runs.
    path.setFillRule(Qt::OddEvenFill);
    auto crossX = [](double x) {
        return [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
    };
    auto crossY = [](double y) {
        return [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
    };
    for (const QPolygonF& ring : rings) {
        // One point that is not finite drops its whole ring, while the other rings are still
        // filled.
        if (ring.size() < 3 || !std::all_of(ring.cbegin(), ring.cend(), finite))
            continue;
        // Each pass cuts the result of the one before along one side. The new edges may run along
        // the box's sides, which closes the area.
        QPolygonF r = clipRing(ring, [&](QPointF p) { return p.x() >= e.left; }, crossX(e.left));
        r = clipRing(r, [&](QPointF p) { return p.x() <= e.right; }, crossX(e.right));
        r = clipRing(r, [&](QPointF p) { return p.y() >= e.top; }, crossY(e.top));
        r = clipRing(r, [&](QPointF p) { return p.y() <= e.bottom; }, crossY(e.bottom));
        if (r.size() < 3)
            continue;
        // Where a crossing lands a hair past the edge in rounding.
        for (QPointF& p : r)
            p = QPointF(std::clamp(p.x(), e.left, e.right), std::clamp(p.y(), e.top, e.bottom));
        path.addPolygon(r);
        path.closeSubpath();
    }
    return path;
}

bool clipSegment(QPointF& a, QPointF& b, const QRectF& box)
{
    return cutSegment(a, b, Edges(box));
}

bool clipLine(QPointF p, QPointF d, const QRectF& box, double* t0, double* t1)
{
    int edge0 = -1, edge1 = -1;
    // The caller's t0 and t1 are the range to start from, so a wide range clips a line well beyond
    // p and p + d. They may have changed even when the result is false.
    return clipRange(p, d, Edges(box), t0, t1, &edge0, &edge1);
}

double stretchOf(const QTransform& t)
{
    // The lengths of the mapped unit x and y vectors: a scale of 2 by 3 gives 3. Under a skew a
    // diagonal may stretch further than this.
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

bool usableTransform(const QTransform& t, double maxStretch)
{
    for (const double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v))
            return false;
    const double s = stretchOf(t);
    if (!(s > 0) || !std::isfinite(s) || s > maxStretch)
        return false;
    // Singular as a shape, whatever its size: a transform that shrinks to
    // 1e-300 is still a good one, one that flattens its axes onto one is not.
    const double det = (t.m11() / s) * (t.m22() / s) - (t.m12() / s) * (t.m21() / s);
    // Dividing by s makes this a test of shape alone: scales of 1000 and 1 give 0.001 and pass,
    // while two axes mapped onto one line give about 0 and fail.
    return std::fabs(det) > 1e-12;
}

} // namespace cadplot
