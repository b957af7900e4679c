// Geometry cut to the page's room in doubles: segments, curves kept or
// flattened, fills, tight bounds, and the transforms a plot can draw through.

#include "pageclip.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using cadplot::Box;
using cadplot::DevicePath;

// QRectF takes a width and a height, so the room runs from -100 to 200 both ways; those are the
// cut positions expected below.
const QRectF kRoom(-100, -100, 300, 300); // a page of 100 x 100 and as much again around it
constexpr double kPi = std::numbers::pi;

bool inside(const QPainterPath& path, const QRectF& box)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Written as a negated test so that a NaN counts as outside. Control points are checked
        // too, and an empty path passes, so callers also check that something was drawn.
        if (!(e.x >= box.left() && e.x <= box.right() && e.y >= box.top() && e.y <= box.bottom()))
            return false;
    }
    return true;
}

TEST(ClipSegment, CutsAtTheBoxAndRefusesWhatMissesIt)
{
    struct Case
    {
        const char* what;
        QPointF a, b;
        bool visible;
        QPointF cutA, cutB;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Ends at ±1e300 are 2e300 apart, which a double holds, so the segment is cut to the room.
    // Ends at ±1.7e308 are 3.4e308 apart, which overflows, and the segment is refused although it
    // would cross the room.
    const Case cases[] = {
        {"inside", {0, 0}, {50, 50}, true, {0, 0}, {50, 50}},
        {"to 1e300", {50, 50}, {1e300, 50}, true, {50, 50}, {200, 50}},
        {"between huge ends", {-1e300, 50}, {1e300, 50}, true, {-100, 50}, {200, 50}},
        {"beside the box", {-1e18, 500}, {1e18, 500}, false, {}, {}},
        {"a dot inside", {5, 5}, {5, 5}, true, {5, 5}, {5, 5}},
        {"not finite", {0, 0}, {inf, 0}, false, {}, {}},
        {"ends at the doubles' edge", {-1.7e308, 0}, {1.7e308, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // clipSegment moves the ends in place, so it works on copies and the table stays as
        // written.
        QPointF a = c.a, b = c.b;
        ASSERT_EQ(cadplot::clipSegment(a, b, kRoom), c.visible);
        if (!c.visible)
            continue;
        EXPECT_NEAR(a.x(), c.cutA.x(), 1e-9);
        EXPECT_NEAR(a.y(), c.cutA.y(), 1e-9);
        EXPECT_NEAR(b.x(), c.cutB.x(), 1e-9);
        EXPECT_NEAR(b.y(), c.cutB.y(), 1e-9);
    }
}

TEST(DevicePath, ACurveInsideStaysACurveAndOneAcrossTheEdgeIsFlattenedOnIt)
{
    DevicePath small;
    small.conic({50, 50}, {20, 0}, {0, 20}, 0, 2 * kPi, true);
    const QPainterPath kept = small.clipped(kRoom, 0.1);
    int curves = 0;
    // Qt stores a cubic as one CurveToElement followed by two data elements; counting the first
    // kind counts each curve once.
    for (int i = 0; i < kept.elementCount(); ++i)
        curves += kept.elementAt(i).type == QPainterPath::CurveToElement ? 1 : 0;
    EXPECT_EQ(curves, 4) << "four quarter arcs as Béziers";

    // A circle of radius 1e4 whose edge crosses the room: the part inside,
    // in chords within the tolerance of the circle.
    const double r = 1e4;
    DevicePath big;
    // The top of the circle is at (50, 50). 150 to either side it has dropped only 150² / 2e4,
    // about 1.1, so the arc leaves through the left and right edges of the room, hence the bounds
    // of -100 and 200.
    big.conic({50, 50 - r}, {r, 0}, {0, r}, 0, 2 * kPi, true);
    const QPainterPath cut = big.clipped(kRoom, 0.1);
    ASSERT_GT(cut.elementCount(), 2);
    EXPECT_TRUE(inside(cut, kRoom));
    for (int i = 0; i < cut.elementCount(); ++i) {
        const QPainterPath::Element e = cut.elementAt(i);
        EXPECT_NEAR(std::hypot(e.x - 50, e.y - (50 - r)), r, 0.2);
    }
    EXPECT_NEAR(cut.boundingRect().left(), -100, 1);
    EXPECT_NEAR(cut.boundingRect().right(), 200, 1);

    // Radius 1e20 centred on the page: nothing of it is near.
    DevicePath far;
    far.conic({50, 50}, {1e20, 0}, {0, 1e20}, 0, 2 * kPi, true);
    EXPECT_TRUE(far.clipped(kRoom, 0.1).isEmpty());
    // Radius 1e20 through the page: what crosses it, every number small.
    DevicePath through;
    // Doubles near 1e20 are 16384 apart, so the 50 is lost and the circle passes near y 0. The
    // test therefore asks only that something is drawn inside the room, not where.
    through.conic({50, 50 - 1e20}, {1e20, 0}, {0, 1e20}, 0, 2 * kPi, true);
    const QPainterPath across = through.clipped(kRoom, 0.1);
    EXPECT_FALSE(across.isEmpty());
    EXPECT_TRUE(inside(across, kRoom));
}

TEST(DevicePath, BoundsAreTheCurvesOwnNotItsControlPoints)
{
    DevicePath arc;
    // The angles are start and end, not start and sweep: from 45 to 135 degrees the ends lie at y
    // 0.707 and the left one at x -0.707.
    arc.conic({0, 0}, {1, 0}, {0, 1}, kPi / 4, 3 * kPi / 4, true); // its control points reach y 1.1
    const Box b = arc.bounds();
    ASSERT_FALSE(b.empty);
    EXPECT_NEAR(b.max[1], 1, 1e-3);
    EXPECT_NEAR(b.min[1], std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(b.min[0], -std::sqrt(0.5), 1e-9);

    DevicePath huge; // finite however large; the infinite left out
    huge.moveTo({-1.5e308, 0});
    huge.lineTo({1.5e308, 1});
    // The whole point is dropped, not just its infinite x: its y of 2 would otherwise raise the
    // top above 1.
    huge.lineTo({std::numeric_limits<double>::infinity(), 2});
    const Box h = huge.bounds();
    EXPECT_EQ(h.min[0], -1.5e308);
    EXPECT_EQ(h.max[0], 1.5e308);
    EXPECT_EQ(h.max[1], 1);
}

TEST(ClippedFill, ARingPastTheRoomIsCutToItAndFillsTheSameInside)
{
    // (150, 150) is in both the triangle and the room; (-50, 50) is in the room only.
    const QPolygonF triangle{{0, 0}, {1e18, 0}, {0, 1e18}};
    const QPainterPath fill = cadplot::clippedFill({triangle}, kRoom);
    EXPECT_TRUE(inside(fill, kRoom));
    EXPECT_TRUE(fill.contains(QPointF(150, 150)));
    EXPECT_FALSE(fill.contains(QPointF(-50, 50)));
    // One NaN corner voids the ring; it is not skipped to join the others.
    const QPolygonF broken{{0, 0}, {std::nan(""), 0}, {0, 10}};
    EXPECT_TRUE(cadplot::clippedFill({broken}, kRoom).isEmpty());
}

TEST(UsableTransform, FiniteInvertibleAndNotStretchedPastReason)
{
    EXPECT_TRUE(cadplot::usableTransform(QTransform::fromScale(47, -47), 1e12));
    EXPECT_FALSE(cadplot::usableTransform(QTransform::fromScale(1e300, 1e300), 1e12));
    EXPECT_FALSE(cadplot::usableTransform(QTransform::fromScale(1, 0), 1e12));
    EXPECT_FALSE(cadplot::usableTransform(QTransform(1, 0, 0, 1, std::nan(""), 0), 1e12));
    // The same scale passes on the next line with the limit lifted, so it is the stretch that is
    // refused here.
    EXPECT_FALSE(cadplot::usableTransform(QTransform::fromScale(1e200, 1e200), 1e12));
    EXPECT_TRUE(cadplot::usableTransform(QTransform::fromScale(1e200, 1e200), HUGE_VAL)) << "its determinant overflows";
    EXPECT_TRUE(cadplot::usableTransform(QTransform::fromScale(1e-200, -1e-200), 1e12)) << "its determinant underflows";
    // The determinant here is about 1e-14, far larger than that of the tiny scale accepted above,
    // so the verdict must weigh it against the length of the axes.
    EXPECT_FALSE(cadplot::usableTransform(QTransform(1, 1, 1, 1 + 1e-14, 0, 0), 1e12)) << "axes on one line";
}

} // namespace
