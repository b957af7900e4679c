// SPLINE entities and curved hatch edges: the NURBS evaluator on its own,
// the geometry the reader keeps, and where a plot puts the ink.

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "nurbs.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using dxf::nurbs::Curve;
using dxf::nurbs::Point;
using dxf::nurbs::Refusal;

// Projects m onto the line through a and b, then clamps t to 0..1 so that past an end the distance
// is to that end. With a (0,0), b (10,0) and m (13,4), t is 1.3, clamped to 1, and the result is
// hypot(3, 4) = 5. When a and b coincide, t is 0, which avoids dividing by zero.
double distanceToSegment(const Point& m, const Point& a, const Point& b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((m[0] - a[0]) * dx + (m[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(m[0] - a[0] - t * dx, m[1] - a[1] - t * dy);
}

// Takes the least distance over the segments. The line must have at least one point, since line[0]
// is read first; starting from that vertex also gives an answer for a line with no segment.
double distanceToPolyline(const Point& m, const std::vector<Point>& line)
{
    double best = std::hypot(m[0] - line[0][0], m[1] - line[0][1]);
    for (size_t i = 1; i < line.size(); ++i)
        best = std::min(best, distanceToSegment(m, line[i - 1], line[i]));
    return best;
}

TEST(NurbsEvaluator, ClampedCubicStartsAndEndsOnItsEndControlPoints)
{
    Curve c;
    c.degree = 3;
    c.controls = {{0, 0}, {10, 30}, {40, -20}, {70, 25}, {90, 5}};
    // Five control points of degree 3 need 5 + 3 + 1 = 9 knots. The four equal knots at each end
    // pull the curve onto the first and last control points.
    c.knots = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    const auto f = dxf::nurbs::flatten(c, 0.01);
    ASSERT_EQ(f.refusal, Refusal::None);
    ASSERT_GT(f.points.size(), 8u);
    EXPECT_NEAR(f.points.front()[0], 0, 1e-12);
    EXPECT_NEAR(f.points.front()[1], 0, 1e-12);
    EXPECT_NEAR(f.points.back()[0], 90, 1e-12);
    EXPECT_NEAR(f.points.back()[1], 5, 1e-12);
}

TEST(NurbsEvaluator, RationalQuadraticIsAQuarterCircleWithinTolerance)
{
    const double tol = 1e-3;
    Curve c;
    c.degree = 2;
    c.controls = {{10, 0}, {10, 10}, {0, 10}};
    // The middle weight is cos 45°, which bends the quadratic into an exact arc: halfway along it
    // passes (7.071, 7.071), at radius 10. With a weight of 1 it would be a parabola through (7.5,
    // 7.5), at radius 10.607.
    c.weights = {1, std::sqrt(2.0) / 2, 1};
    c.knots = {0, 0, 0, 1, 1, 1};
    const auto f = dxf::nurbs::flatten(c, tol);
    ASSERT_EQ(f.refusal, Refusal::None);
    // A loose floor: a chord that leaves radius 10 by at most 0.001 spans about 0.0283 radians, so
    // a quarter circle needs some 56 of them.
    ASSERT_GT(f.points.size(), 10u);
    for (size_t i = 0; i < f.points.size(); ++i) {
        const Point& p = f.points[i];
        EXPECT_NEAR(std::hypot(p[0], p[1]), 10, 1e-9) << "vertex " << i;
        if (i > 0) { // the chord's middle is no farther than tol inside the arc
            const Point& q = f.points[i - 1];
            EXPECT_LE(10 - std::hypot((p[0] + q[0]) / 2, (p[1] + q[1]) / 2), tol * 1.01) << "chord " << i;
        }
    }
    EXPECT_NEAR(f.points.back()[0], 0, 1e-12);
    EXPECT_NEAR(f.points.back()[1], 10, 1e-12);
}

TEST(NurbsEvaluator, DegreeOneIsItsControlPolygon)
{
    Curve c;
    c.degree = 1;
    c.controls = {{0, 0}, {10, 0}, {10, 10}, {-5, 3}};
    // 4 + 1 + 1 = 6 knots, with one span for each leg of the polygon.
    c.knots = {0, 0, 1, 2, 3, 3};
    const auto f = dxf::nurbs::flatten(c, 1e-6);
    ASSERT_EQ(f.refusal, Refusal::None);
    size_t next = 0; // each corner in order
    for (const Point& p : f.points) {
        EXPECT_LT(distanceToPolyline(p, c.controls), 1e-12);
        // Compares exactly, so a corner must come back with the very coordinates it was given. A
        // missing or misplaced corner stops the count below 4, while extra vertices along a leg do
        // no harm.
        if (next < c.controls.size() && p == c.controls[next])
            ++next;
    }
    EXPECT_EQ(next, c.controls.size());
}

TEST(NurbsEvaluator, PeriodicWithoutKnotsCloses)
{
    Curve c;
    c.degree = 3;
    c.periodic = true;
    // Each corner is listed once and no knots are set: flatten has to wrap the points and supply
    // the knots itself.
    c.controls = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const auto f = dxf::nurbs::flatten(c, 1e-3);
    ASSERT_EQ(f.refusal, Refusal::None);
    EXPECT_NEAR(f.points.front()[0], f.points.back()[0], 1e-9);
    EXPECT_NEAR(f.points.front()[1], f.points.back()[1], 1e-9);
    // A uniform cubic loop: through (P0 + 4 P1 + P2) / 6 at each knot, never
    // nearer a side than 10 / 48, nor a corner than 10 √2 / 6.
    for (const Point& p : f.points) {
        // The limits sit just under the bounds above: 0.2 below 10 / 48 ≈ 0.208, and 2.3 below 10
        // √2 / 6 ≈ 2.357.
        EXPECT_TRUE(p[0] > 0.2 && p[0] < 9.8 && p[1] > 0.2 && p[1] < 9.8) << p[0] << " " << p[1];
        EXPECT_GT(std::hypot(p[0] - 10, p[1]), 2.3) << p[0] << " " << p[1];
    }
    const bool throughKnot = std::any_of(f.points.begin(), f.points.end(), [](const Point& p) {
        // The formula above with (0,0), (10,0) and (10,10): x = (0 + 40 + 10) / 6 and y = (0 + 0 +
        // 10) / 6. At 1e-9 this holds only if the knot itself is a vertex, not merely near a
        // chord.
        return std::hypot(p[0] - 50.0 / 6, p[1] - 10.0 / 6) < 1e-9;
    });
    EXPECT_TRUE(throughKnot);
}

TEST(NurbsEvaluator, FitPointsLieOnTheCurveDrawnThroughThem)
{
    const std::vector<Point> fit = {{0, 0}, {10, 20}, {15, 20}, {40, -5}, {41, 0}};
    const auto f = dxf::nurbs::flatten(dxf::nurbs::throughPoints(fit), 1e-3);
    ASSERT_EQ(f.refusal, Refusal::None);
    for (const Point& p : fit) {
        const bool hit = std::any_of(f.points.begin(), f.points.end(), [&](const Point& q) {
            // Measured to the vertices and not to the chords between them, so flattening has to
            // put a vertex on every fit point.
            return std::hypot(p[0] - q[0], p[1] - q[1]) < 1e-9;
        });
        EXPECT_TRUE(hit) << p[0] << " " << p[1];
    }
    EXPECT_GT(f.points.size(), fit.size() * 4); // curved between them, not a polyline
}

TEST(NurbsEvaluator, BadCurvesAreRefused)
{
    // A valid base: 4 control points of degree 3 with 4 + 3 + 1 = 8 knots and no weights. Each
    // case copies it and spoils one thing, so the refusal can be traced to that change.
    const Curve cubic{3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}, false};
    struct Case
    {
        const char* name;
        Curve curve;
        double tolerance;
        Refusal refusal;
    };
    std::vector<Case> cases = {
        {"knots out of order", cubic, 0.01, Refusal::KnotOrder},
        {"too few points", cubic, 0.01, Refusal::TooFewPoints},
        {"wrong knot count", cubic, 0.01, Refusal::KnotCount},
        {"all knots equal", cubic, 0.01, Refusal::KnotOrder},
        {"zero weight", cubic, 0.01, Refusal::Weights},
        {"weights for fewer points", cubic, 0.01, Refusal::Weights},
        {"degree 0", cubic, 0.01, Refusal::Degree},
        {"huge degree", cubic, 0.01, Refusal::Degree},
        {"no tolerance", cubic, 0, Refusal::Tolerance},
        {"nothing at all", Curve{}, 0.01, Refusal::TooFewPoints},
        {"overflowing", cubic, 0.01, Refusal::Overflow},
    };
    // The changes below address the table by position, so a case inserted or moved above means
    // renumbering them. Cases 8 and 9 are already bad as listed.
    cases[0].curve.knots = {0, 0, 0, 0, 1, 0.5, 1, 1};
    cases[1].curve.controls.resize(2);
    // Cut to 2 + 3 + 1 = 6 knots to match the two points left; otherwise the knot count would be
    // wrong as well and the expected reason no longer the only one.
    cases[1].curve.knots = {0, 0, 0, 0, 1, 1};
    cases[2].curve.knots.pop_back();
    // The knots never decrease, yet no span has any length, and that is reported as a fault of
    // order too.
    cases[3].curve.knots.assign(8, 2);
    cases[4].curve.weights = {1, 0, 1, 1};
    // An empty weight list means an unweighted curve, as in the base; a list that is present must
    // have one weight per control point.
    cases[5].curve.weights = {1, 1};
    cases[6].curve.degree = 0;
    // With this degree the points and knots are also far too few, so expecting Degree fixes that
    // the degree is judged before the counts.
    cases[7].curve.degree = 1'000'000'000;
    cases[10].curve.controls[1] = {1e300, 1e300};
    // Each number is finite by itself, but weight times coordinate would be 1e600, beyond the
    // largest double of about 1.8e308.
    cases[10].curve.weights = {1, 1e300, 1, 1};
    for (const Case& c : cases) {
        const auto f = dxf::nurbs::flatten(c.curve, c.tolerance);
        EXPECT_EQ(f.refusal, c.refusal) << c.name;
        // A refused curve leaves no points behind, so a caller cannot draw half of one.
        EXPECT_TRUE(f.points.empty()) << c.name;
    }
    EXPECT_EQ(dxf::nurbs::flatten(cubic, 0.01).refusal, Refusal::None); // the cases' base is good
}

TEST(NurbsEvaluator, PointsStayWithinTheirBound)
{
    Curve c; // many wiggly spans, a tolerance far too fine for them
    c.degree = 3;
    for (int i = 0; i < 100000; ++i)
        c.controls.push_back({double(i), double((i % 2) * 1000)});
    // The larger count goes first because resize then only cuts the zigzag down. Growing it again
    // would append blank points in place of the pattern.
    for (const int spans : {100000, 300}) {
        c.controls.resize(static_cast<size_t>(spans));
        const auto f = dxf::nurbs::flatten(c, 1e-9);
        ASSERT_EQ(f.refusal, Refusal::None) << spans;
        EXPECT_LE(f.points.size(), size_t(dxf::nurbs::kMaxPoints)) << spans;
        // The lower limit matters as well: a flattener that met the bound by falling back to a few
        // coarse points would fail here.
        EXPECT_GT(f.points.size(), size_t(dxf::nurbs::kMaxPoints) / 2) << spans;
        // No knots are given for this open curve either, and it still has to end on its last
        // control point, whose x is 99999 or 299.
        EXPECT_NEAR(f.points.back()[0], double(spans - 1), 1e-6) << spans; // reaches the end
    }
}

// The drawings made by make_spline_fixtures.py.

std::vector<Point> polylineOf(const dxf::Geometry& g, const dxf::Item& item)
{
    // Bulges are skipped, so an arc segment would be taken as its chord. A count of 31 holds ten
    // vertices and the width.
    std::vector<Point> pts;
    const double* n = g.at(item);
    for (quint32 v = 0; v < (item.count - 1) / 3; ++v) // x y bulge each, then the width
        pts.push_back({n[3 * v], n[3 * v + 1]});
    return pts;
}

// Reference points for the triangle drawing: points on the true curve, and the corner of the
// control polygon that the curve must stay away from.
struct Samples
{
    Point corner{};
    std::vector<Point> curve;
};

Samples readSamples()
{
    Samples s;
    QFile f(QStringLiteral(SPLINE_FIXTURES "/spline_triangle.txt"));
    // An unreadable file gives an empty curve, which the callers catch by asserting 21 samples.
    if (!f.open(QIODevice::ReadOnly))
        return s;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        // Skips whatever is not a word and two numbers, including the empty piece after the last
        // newline.
        if (w.size() != 3)
            continue;
        const Point p{w[1].toDouble(), w[2].toDouble()};
        if (w[0] == "corner")
            s.corner = p;
        else
            s.curve.push_back(p);
    }
    return s;
}

TEST(SplineGeometry, SplineEntityIsItsTrueCurve)
{
    const Samples samples = readSamples();
    ASSERT_EQ(samples.curve.size(), 21u);
    const DxfDrawing d = readDxfFile(QStringLiteral(SPLINE_FIXTURES "/spline_triangle.dxf"));
    const dxf::Geometry& g = *d.geometry;
    const dxf::Item* spline = nullptr;
    for (quint32 i = g.modelFirst; i < g.modelFirst + g.modelCount; ++i) {
        // The spline is told apart by its colour. The pointer leads into d's geometry, so d has to
        // outlive it.
        if (g.items[i].color == 5)
            spline = &g.items[i];
    }
    ASSERT_NE(spline, nullptr);
    const auto line = polylineOf(g, *spline);
    ASSERT_GT(line.size(), 10u);
    // hypot(160, 160) is about 226.3, so the samples may lie some 0.057 units off the polyline.
    const double tol = std::hypot(160, 160) / 4000; // the spline's size / 4000
    for (const Point& p : samples.curve)
        EXPECT_LE(distanceToPolyline(p, line), tol * 1.01) << p[0] << " " << p[1];
    // A reader that joined the control points would pass through this corner at distance 0.
    EXPECT_GT(distanceToPolyline(samples.corner, line), 70);
}

TEST(SplineGeometry, CurvedHatchEdgesAreSmoothAndBadSplinesAreNotDrawn)
{
    const DxfDrawing d = readDxfFile(QStringLiteral(SPLINE_FIXTURES "/spline_hatches.dxf"));
    const dxf::Geometry& g = *d.geometry;
    std::vector<const dxf::Item*> fills;
    for (quint32 i = g.modelFirst; i < g.modelFirst + g.modelCount; ++i) {
        if (g.items[i].kind == dxf::Kind::Fill)
            fills.push_back(&g.items[i]);
    }
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(g.modelCount, 2u); // the spline with bad knots left out ...
    EXPECT_EQ(g.unknownTypes.count(QStringLiteral("SPLINE (unreadable)")), 1u); // ... and said so
    // Spline circle (50,50) r 40; ellipse (150,50) axes 40, 20: on the curve
    // at every corner, and no chord farther inside than 1/4000 of the size.
    struct Edge
    {
        double cx, a, b, tol;
    };
    // In the order of the fills, circle first. The tolerances come to about 0.028 and 0.01.
    const Edge edges[] = {{50, 40, 40, std::hypot(80, 80) / 4000}, {150, 40, 20, 40.0 / 4000}};
    for (size_t e = 0; e < 2; ++e) {
        const double* n = g.at(*fills[e]);
        // A fill starts with its ring count, then the corner count of the ring, then x and y for
        // each corner from n[2] on.
        ASSERT_EQ(n[0], 1); // one ring
        const int corners = int(n[1]);
        EXPECT_GT(corners, 100) << e;
        auto level = [&](double x, double y) { // 1 on the curve, < 1 inside
            return std::hypot((x - edges[e].cx) / edges[e].a, (y - 50) / edges[e].b);
        };
        for (int i = 0; i < corners; ++i) {
            const double x = n[2 + 2 * i], y = n[3 + 2 * i];
            EXPECT_NEAR(level(x, y), 1, 1e-9) << e << " corner " << i;
            // Wraps round so that the closing chord, from the last corner to the first, is checked
            // too.
            const int j = (i + 1) % corners;
            const double mx = (x + n[2 + 2 * j]) / 2, my = (y + n[3 + 2 * j]) / 2;
            // distance inside ≈ (1 - level) × the smaller axis at worst
            EXPECT_LE((1 - level(mx, my)) * edges[e].b, edges[e].tol * 1.05) << e << " chord " << i;
        }
    }
}

TEST(SplinePlot, InkFollowsTheCurveNotTheControlPolygon)
{
    const Samples samples = readSamples();
    ASSERT_EQ(samples.curve.size(), 21u);
    const DxfDrawing d = readDxfFile(QStringLiteral(SPLINE_FIXTURES "/spline_triangle.dxf"));
    cadplot::PlotInput input;
    input.geometry = d.geometry.get();
    std::copy(std::begin(d.limMin), std::end(d.limMin), input.limMin);
    std::copy(std::begin(d.limMax), std::end(d.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A4);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    QString error;
    ASSERT_TRUE(cadplot::writePdf(input, &buffer, &error)) << error.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("spline.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    // Closed before rasterising, because the probe reads the file by name and buffered bytes might
    // not be there yet.
    out.close();

    constexpr int kDpi = 100;
    const QImage image = pdfprobe::raster(file, kDpi);
    ASSERT_FALSE(image.isNull());
    // The red frame is the limits: world to pixels through it.
    const QRectF frameMm = pdfprobe::boxMm(image, kDpi, pdfprobe::red);
    // The world-to-pixel mapping below scales by this frame, so without a frame of plausible size
    // the later checks would mean nothing.
    ASSERT_GT(frameMm.width(), 100);
    const double px = kDpi / 25.4;
    const QRectF frame(frameMm.left() * px, frameMm.top() * px, frameMm.width() * px, frameMm.height() * px);
    // On white paper, red and green drop below 110 only where blue ink covers more than about 57
    // percent of a pixel, so faint edge pixels do not count.
    auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110; };
    auto inkNear = [&](const Point& w) { // blue within 3 pixels of the world point
        const int x = int(frame.left() + w[0] / 200 * frame.width());
        // World y grows upwards and image rows downwards, hence the subtraction from the bottom.
        // The limits are taken as 200 units each way, so (100, 0) falls in the middle of the
        // bottom edge.
        const int y = int(frame.bottom() - w[1] / 200 * frame.height());
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint p(x + dx, y + dy);
                // The bounds are tested first, as QImage::pixel has no defined result outside the
                // image.
                if (image.rect().contains(p) && blue(image.pixel(p)))
                    return true;
            }
        }
        return false;
    };
    for (const Point& p : samples.curve)
        EXPECT_TRUE(inkNear(p)) << "no ink on the curve at " << p[0] << " " << p[1];
    EXPECT_FALSE(inkNear(samples.corner)) << "ink at the control polygon's corner";
    EXPECT_FALSE(inkNear({60, 100})) << "ink along the control polygon";
    EXPECT_FALSE(inkNear({140, 100})) << "ink along the control polygon";
}

} // namespace
