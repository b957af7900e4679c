#pragma once

// Geometry on its way to the page, held in doubles of any size until it is
// cut to a box a little larger than the page. QPainterPath drops points past
// 1e128, and Qt's PDF writer prints numbers past 2^32 as garbage that makes
// viewers give up on the rest of the page: what reaches the painter has
// passed through here, so every number it writes is a small one.

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <vector>

namespace cadplot {

// A box in doubles that stays whole for values up to the largest double
// (a QRectF stores its width, which overflows for -1e308..1e308).
struct Box
{
    double min[2]{0, 0};
    double max[2]{0, 0};
    bool empty = true;

    void include(QPointF p); // non-finite points are left out
    void include(const Box& other);
    QRectF rect() const; // null when empty
    bool liesIn(const QRectF& r) const; // not empty, and wholly inside r
};

// Straight lines and cubic Bézier curves, mapped by a transform as they are
// added (affine maps keep Béziers Béziers).
class DevicePath
{
public:
    explicit DevicePath(const QTransform& toDevice = QTransform()) : m_t(toDevice) {}

    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void cubicTo(QPointF c1, QPointF c2, QPointF end);
    void closeSubpath(); // a line back to the subpath's start
    // The curve c + u cos t + v sin t from t0 to t1 (at most one turn), as
    // Béziers; with moveFirst it starts a subpath, else a line leads to it.
    void conic(QPointF c, QPointF u, QPointF v, double t0, double t1, bool moveFirst);

    bool isEmpty() const { return m_ops.empty(); }
    // The tight box of the curve's finite parts, in device coordinates.
    Box bounds() const;
    // The parts inside box, every point within it: lines are cut where they
    // leave it, curves wholly inside kept as curves, curves crossing its edge
    // flattened within tolerance and cut; non-finite pieces left out.
    QPainterPath clipped(const QRectF& box, double tolerance) const;

private:
    enum class Op : quint8 { Move, Line, Cubic };
    QTransform m_t;
    std::vector<Op> m_ops;
    std::vector<QPointF> m_points; // one per Move and Line, three per Cubic
    QPointF m_start;               // of the current subpath, mapped
    bool m_hasStart = false;
};

// Filled rings (even-odd), each cut to box: inside the box the fill is the
// same; rings with a non-finite corner are left out.
QPainterPath clippedFill(const std::vector<QPolygonF>& rings, const QRectF& box);

// A segment cut to box (Liang–Barsky); false when none of it is inside.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& box);
// The same for the line p + t d: narrows [*t0, *t1] (which may be infinite)
// to the part inside box; false when none of it is.
bool clipLine(QPointF p, QPointF d, const QRectF& box, double* t0, double* t1);

// Device units per unit along the transform's more stretched axis.
double stretchOf(const QTransform& t);

// A transform a plot can draw through: finite, not flattening the plane
// onto a line (however small it makes things), and stretching by at most
// maxStretch.
bool usableTransform(const QTransform& t, double maxStretch);

} // namespace cadplot
