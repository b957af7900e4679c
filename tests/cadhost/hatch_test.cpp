// Hatches: the pattern generator on its own, what the reader keeps of
// pattern, solid and gradient HATCH entities, and where their ink lands on
// the plotted page.

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "hatchpattern.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using dxf::hatch::PatternLine;
using dxf::hatch::Ring;
using dxf::hatch::Style;

constexpr double kPi = std::numbers::pi;
// High enough that the shape tests are not refused for cost; the tests of the limit pass their
// own.
constexpr std::uint64_t kPlenty = 10'000'000;

// A ring is a flat list of x, y pairs with its closing edge implied: the first corner is not
// repeated. This one runs counterclockwise.
Ring square(double lo, double hi) { return {lo, lo, hi, lo, hi, hi, lo, hi}; }

Ring reversed(const Ring& r)
{
    Ring out;
    // Steps back a pair at a time and keeps x before y, so corners A, B, C come out as C, B, A.
    // Comparing i with 2 before the subtraction keeps the unsigned index from wrapping, and an
    // empty ring gives an empty one.
    for (size_t i = r.size(); i >= 2; i -= 2)
        out.insert(out.end(), {r[i - 2], r[i - 1]});
    return out;
}

// A family at angle degrees, lines spacing apart, each line's base point
// shift further along the line than the previous line's.
PatternLine family(double angle, double spacing, double baseX = 0, double baseY = 0, std::vector<double> dashes = {},
                   double shift = 0)
{
    const double a = angle * kPi / 180, dx = std::cos(a), dy = std::sin(a);
    PatternLine p;
    p.angle = angle;
    p.base[0] = baseX;
    p.base[1] = baseY;
    // The offset is the step from one line's base point to the next: shift along the direction
    // (dx, dy) plus spacing along its left normal (-dy, dx). At angle 0 with spacing 10 and shift
    // 3 it is (3, 10).
    p.offset[0] = shift * dx - spacing * dy;
    p.offset[1] = shift * dy + spacing * dx;
    p.dashes = std::move(dashes);
    return p;
}

struct Seg
{
    double x1, y1, x2, y2;
};

std::vector<Seg> segsOf(const std::vector<double>& xy)
{
    std::vector<Seg> out;
    // Four numbers make a segment. Writing the test as i + 3 < size keeps an empty list from
    // underflowing and leaves out an incomplete tail.
    for (size_t i = 0; i + 3 < xy.size(); i += 4)
        out.push_back({xy[i], xy[i + 1], xy[i + 2], xy[i + 3]});
    return out;
}

// Inked length of the segments lying on the horizontal line y.
double lengthOnRow(const std::vector<Seg>& segs, double y)
{
    // Adds lengths without merging, so overlapping segments would count twice and show up as too
    // long a row. Dots add nothing.
    double sum = 0;
    for (const Seg& s : segs) {
        if (std::fabs(s.y1 - y) < 1e-9 && std::fabs(s.y2 - y) < 1e-9)
            sum += std::fabs(s.x2 - s.x1);
    }
    return sum;
}

TEST(HatchPattern, LinesRunAtTheAngleAndSpacingAndEndOnTheBoundary)
{
    struct Case
    {
        double angle, spacing, baseX, baseY;
    };
    // Base points are chosen off the corners so that no line of a family merely touches one, which
    // would make the expected count depend on rounding.
    const Case cases[] = {{0, 5, 0, 2.7}, {45, 3.175, 1.3, 2.7}, {75, 6.35, -4, 11}, {90, 7, 0.5, 0}, {135, 2.5, 3, 1}};
    for (const Case& c : cases) {
        const auto out = dxf::hatch::clip({square(0, 100)}, {family(c.angle, c.spacing, c.baseX, c.baseY)}, kPlenty);
        ASSERT_FALSE(out.tooDense) << c.angle;
        const auto segs = segsOf(out.xy);
        ASSERT_GT(segs.size(), 10u) << c.angle;
        const double a = c.angle * kPi / 180, dx = std::cos(a), dy = std::sin(a);
        // Lines that cross the square's inside: whole multiples of the
        // spacing between the corners' distances from the base line.
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}}) {
            // The signed distance of a corner from the base line, in spacings. Whole values of k
            // are the family's lines, so the extremes over the four corners bound the lines that
            // can cross the square.
            const double k = (dx * (y - c.baseY) - dy * (x - c.baseX)) / c.spacing;
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
        // Counts the whole numbers strictly between lo and hi. For angle 0, spacing 5 and base y
        // 2.7, k runs from -0.54 to 19.46, giving 20 + 1 - 1 = 20 lines, at y = 2.7 up to 97.7.
        EXPECT_EQ(segs.size(), size_t(std::ceil(hi) - std::floor(lo) - 1)) << c.angle;
        // Each line stands for a strip one spacing wide, so length times spacing approximates the
        // square's area. In the first case 20 lines of 100 at spacing 5 give exactly 10,000; the
        // tolerance used below is a little more than one diagonal's length times the spacing.
        double total = 0;
        for (const Seg& s : segs) {
            const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
            total += len;
            EXPECT_NEAR((s.x2 - s.x1) * dy - (s.y2 - s.y1) * dx, 0, 1e-9) << c.angle; // along the angle
            const double k = (dx * (s.y1 - c.baseY) - dy * (s.x1 - c.baseX)) / c.spacing;
            EXPECT_NEAR(k, std::round(k), 1e-9) << c.angle; // on one of the family's lines
            for (const auto& [x, y] : {std::pair{s.x1, s.y1}, {s.x2, s.y2}}) {
                // Together with the direction and line checks above, this catches both a line cut
                // short inside the square and one running past it in most positions; the total
                // length covers the rest.
                const bool onEdge = std::min({std::fabs(x), std::fabs(x - 100), std::fabs(y), std::fabs(y - 100)}) < 1e-9;
                EXPECT_TRUE(onEdge) << c.angle << ": " << x << " " << y;
            }
        }
        // Continuous lines spacing apart cover the area once.
        EXPECT_NEAR(total * c.spacing, 100.0 * 100, 150 * c.spacing) << c.angle;
    }
}

TEST(HatchPattern, DashesAreMeasuredFromEachLinesBasePoint)
{
    // Lines 10 apart, each line's base point 3 further along; dash 6, gap 2,
    // dot, gap 4: a period of 12.
    const PatternLine p = family(0, 10, 1, 5, {6, -2, 0, -4}, 3);
    // The expected segments are built below by plain arithmetic, independent of the clipper, and
    // both lists are compared after sorting.
    const auto out = dxf::hatch::clip({square(0, 100)}, {p}, kPlenty);
    ASSERT_FALSE(out.tooDense);
    std::vector<Seg> expected;
    for (int k = 0; k < 10; ++k) {
        const double y = 5 + 10 * k, origin = 1 + 3 * k;
        // The range of m is wider than needed so that periods starting left of the square are
        // included. On line k = 3 the origin is 10, and m = -1 gives a dash from -2 to 4, of which
        // 0 to 4 remains.
        for (int m = -4; m < 10; ++m) {
            const double start = origin + 12 * m;
            const double a = std::max(start, 0.0), b = std::min(start + 6, 100.0);
            // The strict comparison drops dashes outside the square and those that only touch its
            // edge. Dots have no length, so they are tested by position instead, edges included:
            // on line k = 9, m = -3 puts one exactly at x = 0.
            if (b > a)
                expected.push_back({a, y, b, y});
            if (start + 8 >= 0 && start + 8 <= 100)
                expected.push_back({start + 8, y, start + 8, y});
        }
    }
    auto segs = segsOf(out.xy);
    // Orders by row, then by x, so the test does not depend on the order in which clip emits its
    // segments. The margin on x treats rounding differences as equal; distinct marks on a row lie
    // much further apart.
    auto order = [](const Seg& a, const Seg& b) { return a.y1 < b.y1 || (a.y1 == b.y1 && a.x1 < b.x1 - 1e-9); };
    std::sort(segs.begin(), segs.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    // Stops on a mismatch, since the loop indexes both lists with one counter.
    ASSERT_EQ(segs.size(), expected.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        EXPECT_NEAR(segs[i].x1, expected[i].x1, 1e-9) << i;
        EXPECT_NEAR(segs[i].x2, expected[i].x2, 1e-9) << i;
        EXPECT_NEAR(segs[i].y1, expected[i].y1, 1e-9) << i;
        EXPECT_NEAR(segs[i].y2, expected[i].y2, 1e-9) << i;
    }
}

TEST(HatchPattern, NestingStylesChooseTheHatchedArea)
{
    // A square with an island holding an island, and a second small island.
    const std::vector<Ring> rings = {square(0, 100), square(20, 80), square(40, 60),
                                     {85, 85, 95, 85, 95, 95, 85, 95}};
    const std::vector<Ring> shuffled = {reversed(rings[2]), rings[3], rings[0], reversed(rings[1])};
    struct Case
    {
        Style style;
        std::uint64_t workLimit;
        double throughAll, throughSmall; // inked length on y = 50.5 and on y = 90.5
    };
    // On y = 50.5 the outer square gives 100, the middle one takes 60 away and the inner one
    // returns 20: 60 for Normal, 40 for Outer, 100 for Ignore. On y = 90.5 the small island
    // removes 10 unless islands are ignored.
    const Case cases[] = {
        {Style::Normal, kPlenty, 60, 90},
        {Style::Outer, kPlenty, 40, 90},
        {Style::Ignore, kPlenty, 100, 100},
        {Style::Ignore, 3, 60, 90}, // too costly to find the nesting: the normal style
    };
    for (const Case& c : cases) {
        for (const auto* set : {&rings, &shuffled}) { // order and winding do not matter
            const auto chosen = dxf::hatch::ringsFor(*set, c.style, c.workLimit);
            // clip is told nothing of the style, so the nesting has to be expressed entirely by
            // the rings that ringsFor picks. The family has a line at every half unit, which puts
            // one on each of the rows measured below.
            const auto out = dxf::hatch::clip(chosen.rings, {family(0, 1, 0, 0.5)}, kPlenty);
            ASSERT_FALSE(out.tooDense);
            const auto segs = segsOf(out.xy);
            EXPECT_NEAR(lengthOnRow(segs, 50.5), c.throughAll, 1e-9) << int(c.style) << " " << c.workLimit;
            EXPECT_NEAR(lengthOnRow(segs, 90.5), c.throughSmall, 1e-9) << int(c.style) << " " << c.workLimit;
            // This row runs below the islands, so its length is the full 100 whichever style is
            // chosen.
            EXPECT_NEAR(lengthOnRow(segs, 10.5), 100, 1e-9) << int(c.style);
        }
    }
}

TEST(HatchPattern, CornersOnLinesAndDegenerateFamilies)
{
    // A diamond whose corners lie on the lines y = 0, 50, 100.
    const Ring diamond = {50, 0, 100, 50, 50, 100, 0, 50};
    // The line y = 50 is the hard one: it passes through two corners and must still give one
    // segment across the whole width, not two pieces or none.
    const auto out = dxf::hatch::clip({diamond}, {family(0, 10)}, kPlenty);
    ASSERT_FALSE(out.tooDense);
    auto segs = segsOf(out.xy);
    ASSERT_EQ(segs.size(), 9u); // y = 10 ... 90; the lines that only touch a corner draw nothing
    std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) { return a.y1 < b.y1; });
    for (size_t i = 0; i < segs.size(); ++i) {
        // The diamond's half width shrinks by one for each unit away from y = 50: at y = 10 it is
        // 10, so the segment runs from 40 to 60. The checks take min and max because a segment may
        // be written from either end.
        const double y = 10.0 * double(i + 1), half = 50 - std::fabs(y - 50);
        EXPECT_NEAR(segs[i].y1, y, 1e-9);
        EXPECT_NEAR(std::min(segs[i].x1, segs[i].x2), 50 - half, 1e-9) << y;
        EXPECT_NEAR(std::max(segs[i].x1, segs[i].x2), 50 + half, 1e-9) << y;
    }
    // An offset along the lines makes no family; nothing drawn, nothing refused.
    PatternLine along = family(30, 0, 0, 0, {}, 5);
    const auto none = dxf::hatch::clip({square(0, 100)}, {along}, kPlenty);
    EXPECT_FALSE(none.tooDense);
    EXPECT_TRUE(none.xy.empty());
}

TEST(HatchPattern, PatternsTooDenseForTheirAreaAreRefusedWithinTheLimit)
{
    constexpr std::uint64_t kLimit = 2'000'000;
    struct Case
    {
        const char* name;
        Ring ring;
        PatternLine line;
        bool refused;
    };
    // At 45 degrees the 10,000 square is about 14,142 across: spacing 0.001 would need some 14
    // million lines, spacing 100 needs 141. The fine dashes would come to about 50 million on each
    // of 100 lines, the 0.5 dashes to 100 on each.
    const Case cases[] = {
        {"lines 0.001 apart over 10 km", square(0, 10000), family(45, 0.001), true},
        {"dashes of a millionth over 100 units", square(0, 100), family(0, 1, 0, 0.5, {1e-6, -1e-6}), true},
        {"coordinates past the doubles' range", square(-1e300, 1e300), family(45, 1), true},
        {"lines 100 apart over 10 km", square(0, 10000), family(45, 100), false},
        {"dashes of 0.5 over 100 units", square(0, 100), family(0, 1, 0, 0.5, {0.5, -0.5}), false},
    };
    for (const Case& c : cases) {
        const auto out = dxf::hatch::clip({c.ring}, {c.line}, kLimit);
        EXPECT_EQ(out.tooDense, c.refused) << c.name;
        // A refusal returns no segments at all, so a caller cannot mistake part of a pattern for
        // the whole.
        EXPECT_EQ(out.xy.empty(), c.refused) << c.name;
        EXPECT_LE(out.xy.size() / 4, kLimit) << c.name;
        // Bounds the effort as well as the output, which matters for patterns that are refused
        // with nothing to show. Work may end one past the limit, at the step that exceeds it.
        EXPECT_LE(out.work, kLimit + 1) << c.name;
    }
    // The limit counts lines crossed and segments made: 100 lines crossing
    // a square twice each, 100 segments.
    const auto fits = dxf::hatch::clip({square(0, 100)}, {family(0, 1, 0, 0.5)}, 400);
    // 100 lines with two crossings each, plus 100 segments, come to 300: within 400, beyond the
    // 250 tried below. The 400 numbers in xy are those 100 segments at four apiece, not the limit.
    EXPECT_FALSE(fits.tooDense);
    EXPECT_EQ(fits.xy.size(), 400u);
    EXPECT_TRUE(dxf::hatch::clip({square(0, 100)}, {family(0, 1, 0, 0.5)}, 250).tooDense);
}

// What the reader keeps of the drawings of make_hatch_fixtures.py.

QString fixture(const char* name) { return QStringLiteral(HATCH_FIXTURES "/") + QLatin1String(name); }

// Colour is how these tests tell a drawing's hatches from its other items. The pointers lead into
// g.items, so the geometry has to outlive the result.
std::vector<const dxf::Item*> itemsOf(const dxf::Geometry& g, qint32 color)
{
    std::vector<const dxf::Item*> out;
    for (quint32 i = g.modelFirst; i < g.modelFirst + g.modelCount; ++i) {
        if (g.items[i].color == color)
            out.push_back(&g.items[i]);
    }
    return out;
}

std::vector<Seg> segsOf(const dxf::Geometry& g, const dxf::Item& it)
{
    // count is the length of the item's data in doubles, not in segments. Reading it in fours has
    // meaning for items of kind Segments, so callers check the kind first.
    const double* n = g.at(it);
    return segsOf(std::vector<double>(n, n + it.count));
}

TEST(HatchGeometry, PatternHatchIsItsClippedLinesAndNoOutline)
{
    struct Case
    {
        const char* file;
        double angle, lo, hi; // the lines' angle, the boundary square's range in world x and y
    };
    const Case cases[] = {{"nested_normal.dxf", 45, 20, 180}, {"rotated.dxf", 75, 40, 160}, {"mirrored.dxf", 135, 20, 180}};
    for (const Case& c : cases) {
        const DxfDrawing d = readDxfFile(fixture(c.file));
        const dxf::Geometry& g = *d.geometry;
        const auto items = itemsOf(g, 5);
        // A single item in the hatch's colour also shows that no outline was added beside the
        // lines.
        ASSERT_EQ(items.size(), 1u) << c.file;
        ASSERT_EQ(items[0]->kind, dxf::Kind::Segments) << c.file;
        const auto segs = segsOf(g, *items[0]);
        ASSERT_GT(segs.size(), 20u) << c.file;
        const double a = c.angle * kPi / 180;
        for (const Seg& s : segs) {
            // The cross product with the expected direction is zero whichever end a segment starts
            // from. The range check below then uses world coordinates, so a pattern placed or
            // turned differently from its boundary would leave the box.
            EXPECT_NEAR((s.x2 - s.x1) * std::sin(a) - (s.y2 - s.y1) * std::cos(a), 0, 1e-9) << c.file;
            for (const double v : {s.x1, s.y1, s.x2, s.y2}) {
                EXPECT_GE(v, c.lo - 1e-9) << c.file;
                EXPECT_LE(v, c.hi + 1e-9) << c.file;
            }
        }
        // A refused pattern would be entered here by name, so an empty map means that nothing was
        // replaced by an outline.
        EXPECT_TRUE(g.unknownTypes.empty()) << c.file;
    }
}

TEST(HatchGeometry, CurvedBoundariesClipTheLinesOnTheTrueCurve)
{
    const DxfDrawing d = readDxfFile(fixture("curved.dxf"));
    const dxf::Geometry& g = *d.geometry;
    const auto items = itemsOf(g, 5);
    ASSERT_EQ(items.size(), 2u);
    struct Curve
    {
        double cx, cy, a, b;
    };
    // Centre and half axes in the order of the items: an ellipse first, then a circle. Dividing by
    // the half axes maps either curve to the unit circle, so a single level test serves both.
    const Curve curves[] = {{100, 140, 70, 35}, {100, 50, 35, 35}};
    for (size_t i = 0; i < 2; ++i) {
        const Curve& c = curves[i];
        const auto segs = segsOf(g, *items[i]);
        ASSERT_GT(segs.size(), 10u);
        for (const Seg& s : segs) {
            for (const auto& [x, y] : {std::pair{s.x1, s.y1}, {s.x2, s.y2}}) {
                // Each end on the curve: the flattening's chords lie within 1/4000 of the size.
                const double level = std::hypot((x - c.cx) / c.a, (y - c.cy) / c.b);
                // The allowed distance is the full size over 4000, turned into a level by dividing
                // by the shorter axis, along which the level changes fastest. For the ellipse that
                // is 140 / 4000 = 0.035, and 0.035 / 35 = 0.001; for the circle it is 0.0005.
                EXPECT_NEAR(level, 1, 2.0 / 4000 * std::max(c.a, c.b) / c.b) << i << ": " << x << " " << y;
            }
        }
    }
}

TEST(HatchGeometry, SolidFillsKeepTheRingsTheirStyleFills)
{
    const DxfDrawing d = readDxfFile(fixture("solid_nested.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // The hatches are told apart by colour; the second number is how many of the three nested
    // rings remain.
    const std::pair<qint32, int> expected[] = {{1, 3}, {3, 2}, {5, 1}}; // normal, outer, ignore
    for (const auto& [color, rings] : expected) {
        std::vector<const dxf::Item*> fills;
        for (const dxf::Item* it : itemsOf(g, color)) {
            if (it->kind == dxf::Kind::Fill)
                fills.push_back(it);
        }
        ASSERT_EQ(fills.size(), 1u) << color;
        // A Fill item's data begins with its number of rings.
        EXPECT_EQ(g.at(*fills[0])[0], rings) << color;
    }
}

TEST(HatchGeometry, GradientKeepsItsColoursAndDirection)
{
    const DxfDrawing d = readDxfFile(fixture("gradient.dxf"));
    const dxf::Geometry& g = *d.geometry;
    std::vector<const dxf::Item*> fills;
    for (quint32 i = g.modelFirst; i < g.modelFirst + g.modelCount; ++i) {
        if (g.items[i].kind == dxf::Kind::Fill)
            fills.push_back(&g.items[i]);
    }
    ASSERT_EQ(fills.size(), 2u);
    for (const dxf::Item* f : fills)
        EXPECT_TRUE(f->flags & dxf::GradientFill);
    // The data holds the ring count, the first ring's vertex count, that ring's x, y pairs, then
    // the gradient. With four vertices the gradient starts at n + 2 + 8; with more rings this
    // arithmetic would land inside the next ring.
    const double* n = g.at(*fills[0]);
    const double* gradient = n + 2 + 2 * int(n[1]); // one ring
    EXPECT_EQ(gradient[0], 0); // linear
    EXPECT_NEAR(gradient[1], 20, 1e-9); // from the left edge ...
    EXPECT_NEAR(gradient[3], 180, 1e-9); // ... to the right one
    EXPECT_NEAR(gradient[2], gradient[4], 1e-9);
    // The gradient is its type, two points as x, y pairs, the number of stops, then a position and
    // a colour for each stop. The count is asserted because the reads below depend on it.
    ASSERT_EQ(gradient[5], 2);
    EXPECT_EQ(gradient[6], 0);
    // Colours are 24-bit values stored as doubles, which hold them exactly, so the cast back and
    // the equality test are sound.
    EXPECT_EQ(quint32(gradient[7]), 0xff0000u);
    EXPECT_EQ(gradient[8], 1);
    EXPECT_EQ(quint32(gradient[9]), 0x0000ffu);
    const double* n2 = g.at(*fills[1]);
    EXPECT_EQ((n2 + 2 + 2 * int(n2[1]))[0], 1); // spherical: radial
}

TEST(HatchGeometry, TooDenseHatchesPlotTheirOutlineAndAreNamed)
{
    const DxfDrawing d = readDxfFile(fixture("dense.dxf"));
    const dxf::Geometry& g = *d.geometry;
    const auto items = itemsOf(g, 5);
    ASSERT_EQ(items.size(), 1u);
    // A refused pattern still leaves its boundary on the plot, and the entry in unknownTypes tells
    // the user why the lines are missing.
    EXPECT_EQ(items[0]->kind, dxf::Kind::Polyline);
    EXPECT_TRUE(items[0]->flags & dxf::Closed);
    EXPECT_EQ(g.unknownTypes.count(QStringLiteral("HATCH pattern (too dense)")), 1u);
}

// Hatches that each fit, too many of them for one drawing: the first ones
// are drawn, the rest refused, so the reading stays bounded.
TEST(HatchGeometry, ADrawingsPatternsTogetherAreBounded)
{
    QByteArray dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    constexpr int kHatches = 24;
    // Identical hatches keep the outcome independent of which ones are refused. Each has 1000 /
    // 0.0025 = 400,000 lines, and the gap of 5000 spans the square's width, so the work is large
    // while the output stays empty.
    for (int i = 0; i < kHatches; ++i) {
        // 400,000 lines crossing a 1000 square, a gap longer than any of them.
        dxf += "0\nHATCH\n8\n0\n62\n5\n10\n0\n20\n0\n30\n0\n2\nGAPS\n70\n0\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n4\n"
               "10\n0\n20\n0\n10\n1000\n20\n0\n10\n1000\n20\n1000\n10\n0\n20\n1000\n97\n0\n75\n0\n76\n2\n52\n0\n41\n1\n"
               "77\n0\n78\n1\n53\n0\n43\n0\n44\n0\n45\n0\n46\n0.0025\n79\n1\n49\n-5000\n98\n0\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    const DxfDrawing d = readDxfData(dxf, QStringLiteral("gaps.dxf"));
    const dxf::Geometry& g = *d.geometry;
    const auto items = itemsOf(g, 5);
    ASSERT_FALSE(items.empty());
    const auto found = g.unknownTypes.find(QStringLiteral("HATCH pattern (too dense)"));
    ASSERT_NE(found, g.unknownTypes.end());
    // The count has to lie strictly between none and all: zero would mean that the drawing has no
    // common budget, all 24 that a hatch is refused even on its own.
    EXPECT_GT(found->second, 0);
    EXPECT_LT(found->second, kHatches); // each one alone fits
    // All gaps: the ones that fit draw nothing; each refused one is its outline.
    EXPECT_EQ(items.size(), size_t(found->second));
    // hatchWork is the effort spent on the whole drawing, so this bound holds however many hatches
    // it has.
    EXPECT_LE(g.hatchWork, 30'000'000u);
}

// A drawing of one HATCH record made of these groups.
dxf::Geometry geometryOf(const std::vector<std::pair<int, const char*>>& groups, DxfDrawing& keep)
{
    // Writes the smallest drawing the reader needs around the groups. The geometry is returned by
    // value, so the items a test looks up belong to its own copy, while keep receives the drawing
    // that was read.
    QByteArray dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nHATCH\n8\n0\n";
    for (const auto& [code, value] : groups)
        dxf += QByteArray::number(code) + "\n" + value + "\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    keep = readDxfData(dxf, QStringLiteral("hatch.dxf"));
    return *keep.geometry;
}

TEST(HatchGeometry, DamagedHatchRecordsDrawWhatTheyHold)
{
    using Groups = std::vector<std::pair<int, const char*>>;
    // A closed path of four corners, 100 by 100, followed by one source object handle that the
    // reader has to step over before it reaches the pattern groups.
    const Groups square = {{92, "3"}, {72, "0"}, {73, "1"}, {93, "4"}, {10, "0"}, {20, "0"}, {10, "100"}, {20, "0"},
                           {10, "100"}, {20, "100"}, {10, "0"}, {20, "100"}, {97, "1"}, {330, "2A"}};
    // The groups before the path have fixed places: colour at index 0, the solid flag at 1, the
    // path count at 2. The gradient case at the end of this test overwrites index 1.
    auto hatch = [&](const char* paths, const Groups& pattern) {
        Groups g = {{62, "5"}, {70, "0"}, {91, paths}};
        g.insert(g.end(), square.begin(), square.end());
        g.insert(g.end(), pattern.begin(), pattern.end());
        return g;
    };
    // Angle 0, base (0, 0.5) and offset (0, 10) put lines at y = 0.5, 10.5 and so on to 90.5: ten
    // segments across the square, the yardstick for the damaged variants.
    const Groups horizontal = {{75, "0"}, {78, "1"}, {53, "0"}, {43, "0"}, {44, "0.5"}, {45, "0"}, {46, "10"}};
    struct Case
    {
        const char* name;
        Groups groups;
        size_t segments; // 0: no Segments item
        const char* notDrawn;
    };
    Groups manyDashes = horizontal;
    // Two billion dashes are announced and two are present. The two make a period of 10, so each
    // of the ten lines carries ten dashes: 100 segments. Storage sized by the announced count
    // would be enormous.
    manyDashes.insert(manyDashes.end(), {{79, "2000000000"}, {49, "5"}, {49, "-5"}});
    Groups manyLines = {{75, "0"}, {78, "99999999"}, {53, "0"}, {43, "0"}, {44, "0.5"}, {45, "0"}, {46, "10"}};
    // Neither the angle nor the base x is a finite number and the style is not one of the three,
    // yet the outcome expected below equals that of the intact record.
    Groups unreadable = {{75, "7"}, {78, "1"}, {53, "nan"}, {43, "1e400"}, {44, "0.5"}, {45, "0"}, {46, "10"}};
    const std::vector<Case> cases = {
        {"as written", hatch("1", horizontal), 10, nullptr},
        {"more paths counted than written", hatch("3", horizontal), 10, nullptr},
        {"a dash count far past the dashes", hatch("1", manyDashes), 100, nullptr},
        {"a line count far past the lines", hatch("1", manyLines), 10, nullptr},
        {"unreadable numbers and style", hatch("1", unreadable), 10, nullptr},
        {"no pattern lines", hatch("1", {{75, "0"}, {78, "0"}}), 0, "HATCH pattern (no pattern lines)"},
        {"spacing 1e-9", hatch("1", {{78, "1"}, {53, "0"}, {46, "1e-9"}}), 0, "HATCH pattern (too dense)"},
    };
    for (const Case& c : cases) {
        DxfDrawing keep;
        const dxf::Geometry g = geometryOf(c.groups, keep);
        const auto items = itemsOf(g, 5);
        // One item in every case: a damaged record yields either its lines or its outline, not
        // both and not nothing.
        ASSERT_EQ(items.size(), 1u) << c.name;
        if (c.segments) {
            ASSERT_EQ(items[0]->kind, dxf::Kind::Segments) << c.name;
            EXPECT_EQ(items[0]->count / 4, c.segments) << c.name;
        } else {
            EXPECT_EQ(items[0]->kind, dxf::Kind::Polyline) << c.name; // the outline
        }
        // Works in both directions: a pattern that was not drawn has to be named, and one that was
        // drawn must not be.
        if (c.notDrawn)
            EXPECT_EQ(g.unknownTypes.count(QLatin1String(c.notDrawn)), 1u) << c.name;
        else
            EXPECT_TRUE(g.unknownTypes.empty()) << c.name;
    }
    // A gradient without colours is a plain fill in the hatch's colour.
    Groups gradient = hatch("1", {{75, "0"}, {98, "0"}, {450, "1"}, {453, "0"}, {470, "LINEAR"}});
    // Index 1 is the group 70 written by the lambda above; setting it to 1 turns the pattern hatch
    // into a solid one. The gradient groups then announce a gradient with zero colours.
    gradient[1].second = "1";
    DxfDrawing keep;
    const dxf::Geometry g = geometryOf(gradient, keep);
    const auto items = itemsOf(g, 5);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->kind, dxf::Kind::Fill);
    EXPECT_FALSE(items[0]->flags & dxf::GradientFill);
}

// The fuzzer's seed reaches the pattern generator and the gradients.
TEST(HatchGeometry, FuzzSeedHoldsAPatternAndAGradient)
{
    const DxfDrawing d = readDxfFile(QStringLiteral(FUZZ_DXF_SEEDS "/hatch-patterns.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // Exactly two items, pattern first, which the indexing below relies on. If the seed stopped
    // producing either, fuzzing would start without reaching that code.
    ASSERT_EQ(g.modelCount, 2u);
    const dxf::Item& pattern = g.items[g.modelFirst];
    const dxf::Item& gradient = g.items[g.modelFirst + 1];
    EXPECT_EQ(pattern.kind, dxf::Kind::Segments);
    EXPECT_GT(pattern.count / 4, 100u);
    EXPECT_EQ(gradient.kind, dxf::Kind::Fill);
    EXPECT_TRUE(gradient.flags & dxf::GradientFill);
    EXPECT_TRUE(g.unknownTypes.empty());
}

// Plots of the fixtures, measured on the rasterised page.

class Page
{
public:
    // One pixel is 25.4 / 150, about 0.17 mm of paper, which sets how finely positions on the plot
    // can be measured.
    static constexpr int kDpi = 150;

    // Takes a fixture through reading, plotting and rasterising, then finds the red frame, by
    // which world coordinates are turned into pixels. A failure returns early and leaves the image
    // null, so a test must check ok() before it measures anything.
    explicit Page(const char* file)
    {
        const DxfDrawing d = readDxfFile(fixture(file));
        cadplot::PlotInput input;
        input.geometry = d.geometry.get();
        std::copy(std::begin(d.limMin), std::end(d.limMin), input.limMin);
        std::copy(std::begin(d.limMax), std::end(d.limMax), input.limMax);
        input.paper = QPageSize(QPageSize::A4);
        QByteArray pdf;
        QBuffer buffer(&pdf);
        QString error;
        if (!cadplot::writePdf(input, &buffer, &error)) {
            m_error = error;
            return;
        }
        // The rasteriser takes a path, so the PDF goes through a temporary directory that is
        // removed along with the Page.
        const QString path = m_dir.filePath(QStringLiteral("plot.pdf"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(pdf);
        out.close();
        image = pdfprobe::raster(path, kDpi);
        // The bounding box of the red ink is taken as the drawing's limits. Red inside the frame
        // does no harm, but red outside it would stretch the box and shift every measurement.
        const QRectF frameMm = pdfprobe::boxMm(image, kDpi, pdfprobe::red);
        const double px = kDpi / 25.4;
        m_frame = QRectF(frameMm.left() * px, frameMm.top() * px, frameMm.width() * px, frameMm.height() * px);
        // The width alone sets the scale, used for both axes. pixel() does not subtract limMin, so
        // the mapping holds for fixtures whose limits start at the origin.
        m_size = d.limMax[0] - d.limMin[0];
    }

    // Also demands a frame wide enough to measure on, which catches a plot whose red frame was not
    // found or came out tiny. In those cases error() is empty.
    bool ok() const { return !image.isNull() && m_frame.width() > 500; }
    QString error() const { return m_error; }
    double pixelsPerUnit() const { return m_frame.width() / m_size; }
    QPoint pixel(double x, double y) const
    {
        // World y grows upwards and image y downwards, so heights are taken off the frame's bottom
        // edge.
        return QPoint(int(std::lround(m_frame.left() + x * pixelsPerUnit())),
                      int(std::lround(m_frame.bottom() - y * pixelsPerUnit())));
    }
    // Ink that passes the test within r pixels of the world point.
    template <class Test>
    bool inkNear(double x, double y, Test test, int r = 1) const
    {
        const QPoint c = pixel(x, y);
        // Searches a square of 2r + 1 pixels a side: r = 0 looks at a single pixel, the default at
        // nine. Positions off the image are skipped, so they count as no ink.
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const QPoint p = c + QPoint(dx, dy);
                if (image.rect().contains(p) && test(image.pixel(p)))
                    return true;
            }
        }
        return false;
    }
    // Pixels that pass the test inside (or, with outside, outside) the world box.
    template <class Test>
    int count(double x0, double y0, double x1, double y1, Test test, bool outside = false) const
    {
        // The top left pixel belongs to (x0, y1) because y is flipped. QRect includes both corner
        // pixels given here.
        const QRect box = QRect(pixel(x0, y1), pixel(x1, y0));
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Comparing contains with outside selects the box when the flag is false and
            // everything around it when true, which is why the loops cover the whole image.
            for (int x = 0; x < image.width(); ++x)
                n += box.contains(x, y) != outside && test(image.pixel(x, y)) ? 1 : 0;
        }
        return n;
    }
    int pixelsIn(double x0, double y0, double x1, double y1) const
    {
        // Accepts every pixel but goes through the same box and rounding as count, so ratios of
        // the two are exact shares of the area.
        return count(x0, y0, x1, y1, [](QRgb) { return true; });
    }

    QImage image;

private:
    QTemporaryDir m_dir;
    QString m_error;
    QRectF m_frame;
    double m_size = 1;
};

// Demands a lead of 40 over the stronger of the other channels. A pale edge pixel of (200, 200,
// 255) still counts, while white, grey and a faint (230, 230, 255) do not.
bool blue(QRgb c) { return qBlue(c) - std::max(qRed(c), qGreen(c)) > 40; }
bool green(QRgb c) { return qGreen(c) - std::max(qRed(c), qBlue(c)) > 40; }

// Centres of the inked runs met walking from (x, y) along (dx, dy), in
// world units from the start, sampled every 0.05.
template <class Test>
std::vector<double> runCentres(const Page& page, double x, double y, double dx, double dy, double length, Test test)
{
    std::vector<double> centres;
    // -1 means that no run is open. A run closes at the first sample without ink, so ink from 3.00
    // with a miss at 3.40 gives 3.20. One still open at the end is dropped, since its far edge is
    // unknown.
    double start = -1;
    for (double t = 0; t <= length; t += 0.05) {
        const bool ink = page.inkNear(x + t * dx, y + t * dy, test, 0);
        if (ink && start < 0)
            start = t;
        if (!ink && start >= 0) {
            centres.push_back((start + t) / 2);
            start = -1;
        }
    }
    return centres;
}

TEST(HatchPlot, PatternLinesHaveTheirAngleAndSpacingInsideAndNothingOutside)
{
    struct Case
    {
        const char* file;
        double angle, spacing;
        double lo, hi; // the hatched square
        double probeX, probeY; // a point inside the hatched area, 12 units clear of its edges
    };
    const Case cases[] = {{"nested_normal.dxf", 45, 6.35, 20, 180, 40, 100}, {"rotated.dxf", 75, 6.35, 40, 160, 100, 100}};
    for (const Case& c : cases) {
        const Page page(c.file);
        ASSERT_TRUE(page.ok()) << c.file << " " << page.error().toStdString();
        const double a = c.angle * kPi / 180, dx = std::cos(a), dy = std::sin(a);
        // Across the lines: runs of ink one spacing apart.
        const auto centres = runCentres(page, c.probeX + 12 * dy, c.probeY - 12 * dx, -dy, dx, 24, blue);
        // The walk starts 12 units to one side of the probe and ends 12 to the other. 24 / 6.35 =
        // 3.78, so it meets at least three lines, and centres[1] used below is sure to exist.
        ASSERT_GE(centres.size(), 3u) << c.file;
        for (size_t i = 1; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i] - centres[i - 1], c.spacing, 0.4) << c.file << " run " << i;
        // Along the lines: ink all the way from a run's centre.
        const double cx = c.probeX + (12 - centres[1]) * dy, cy = c.probeY - (12 - centres[1]) * dx;
        // (cx, cy) is the place on the walk where the second run is centred; a centre of 12 would
        // be the probe itself. Going 10 units each way along the angle then shows that the ink is
        // a continuous line in that direction.
        for (double t = -10; t <= 10; t += 0.5)
            EXPECT_TRUE(page.inkNear(cx + t * dx, cy + t * dy, blue)) << c.file << " along the line at " << t;
        // Lines, not a fill.
        const double inked = page.count(c.probeX - 10, c.probeY - 10, c.probeX + 10, c.probeY + 10, blue);
        const double all = page.pixelsIn(c.probeX - 10, c.probeY - 10, c.probeX + 10, c.probeY + 10);
        // The share of ink is roughly line width over spacing, so at 6.35 these bounds admit
        // widths from about 0.2 to 2.5 units: lines that are visible without merging into a fill.
        EXPECT_GT(inked / all, 0.03) << c.file;
        EXPECT_LT(inked / all, 0.4) << c.file;
        // Nothing past the boundary (half a unit for the line's width).
        EXPECT_EQ(page.count(c.lo - 0.5, c.lo - 0.5, c.hi + 0.5, c.hi + 0.5, blue, true), 0) << c.file;
    }
}

TEST(HatchPlot, NestingStylesInkTheirAreas)
{
    struct Case
    {
        const char* file;
        bool ring, island, innerIsland; // 20-60, 60-85, 85-115 from the outside in
    };
    // The same three nested squares under each style, so only the areas inked differ.
    const Case cases[] = {{"nested_normal.dxf", true, false, true},
                          {"nested_outer.dxf", true, false, false},
                          {"nested_ignore.dxf", true, true, true}};
    for (const Case& c : cases) {
        const Page page(c.file);
        ASSERT_TRUE(page.ok()) << c.file << " " << page.error().toStdString();
        // Boxes well inside each area, a line's width clear of its edges.
        EXPECT_EQ(page.count(25, 25, 55, 175, blue) > 100, c.ring) << c.file;
        // The threshold turns a pixel count into yes or no, compared with the expectation in both
        // directions. The box covers the left side of the island only, clear of the inner one that
        // begins at 85.
        EXPECT_EQ(page.count(64, 64, 81, 136, blue) > 100, c.island) << c.file;
        EXPECT_EQ(page.count(89, 89, 111, 111, blue) > 100, c.innerIsland) << c.file;
        if (!c.island) { // the hole left empty: not a pixel of ink
            EXPECT_EQ(page.count(62, 62, 83, 138, blue), 0) << c.file;
        }
    }
}

TEST(HatchPlot, DashesAndDotsKeepTheirGaps)
{
    const Page page("dashed.dxf");
    ASSERT_TRUE(page.ok()) << page.error().toStdString();
    // Line y = 48: dashes [0, 10], [15, 25] ... from the base point x = 0.
    for (double x = 20.5; x < 180; x += 0.5) {
        // The dashes repeat every 15 units from x = 0: x = 20.5 has phase 5.5, inside a dash, and
        // x = 27 has phase 12, inside a gap. The 0.6 left out around each end allows for the
        // line's width and the neighbouring pixels that inkNear searches.
        const double phase = std::fmod(x, 15);
        if (phase > 0.6 && phase < 9.4) {
            EXPECT_TRUE(page.inkNear(x, 48, blue)) << "no dash at " << x;
        } else if (phase > 10.6 && phase < 14.4) {
            EXPECT_FALSE(page.inkNear(x, 48, blue)) << "ink in a gap at " << x;
        }
    }
    // Row y = 144: a dot every 4 along, nothing between them.
    for (double x = 24; x < 180; x += 4) {
        EXPECT_TRUE(page.inkNear(x, 144, green)) << "no dot at " << x;
        // Halfway between two dots is the point furthest from both, so ink there would mean that
        // they have run together.
        EXPECT_FALSE(page.inkNear(x + 2, 144, green)) << "ink between dots at " << x + 2;
    }
    EXPECT_FALSE(page.inkNear(100, 148, green, 2)) << "ink between rows of dots";
}

TEST(HatchPlot, CurvedBoundariesKeepTheInkInside)
{
    const Page page("curved.dxf");
    ASSERT_TRUE(page.ok()) << page.error().toStdString();
    // Both sides are counted because a blank plot would also have no ink outside; the minimum for
    // inside rules that out.
    int outside = 0, inside = 0;
    const double ppu = page.pixelsPerUnit();
    for (int y = 0; y < page.image.height(); ++y) {
        for (int x = 0; x < page.image.width(); ++x) {
            if (!blue(page.image.pixel(x, y)))
                continue;
            const QPoint o = page.pixel(0, 0);
            // The inverse of pixel(), with y flipped back, so that each blue pixel is tested
            // against the true curves in world units.
            const double wx = (x - o.x()) / ppu, wy = (o.y() - y) / ppu;
            // Both values are 1 on the curve. Half a unit is 0.5 / 35 for the circle and along the
            // ellipse's short axis; along its long axis the same level allows a full unit.
            const double ellipse = std::hypot((wx - 100) / 70, (wy - 140) / 35);
            const double circle = std::hypot(wx - 100, wy - 50) / 35;
            // Half a unit of slack for the line's width and the pixel grid.
            if (ellipse > 1 + 0.5 / 35 && circle > 1 + 0.5 / 35)
                ++outside;
            else
                ++inside;
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0);
}

TEST(HatchPlot, LinearGradientRunsFromItsFirstColourToItsSecond)
{
    const Page page("gradient.dxf");
    ASSERT_TRUE(page.ok()) << page.error().toStdString();
    // Start values beyond the channel's range let the first sample pass the monotonic checks
    // below.
    int lastRed = 256, lastBlue = -1;
    for (double x = 22; x <= 178; x += 12) {
        const QRgb c = page.image.pixel(page.pixel(x, 100));
        // At x = 94 the share is 74 / 160 = 0.4625, so red should be near 137 and blue near 118.
        // The tolerance of 30 allows for stepping in the rendered gradient, while the ordering
        // checks catch a reversal that stays within it.
        const double t = (x - 20) / 160; // expected share of the second colour
        EXPECT_NEAR(qRed(c), 255 * (1 - t), 30) << x;
        EXPECT_NEAR(qBlue(c), 255 * t, 30) << x;
        // Green is absent from both end colours, so it should stay low throughout the blend.
        EXPECT_LT(qGreen(c), 40) << x;
        EXPECT_LE(qRed(c), lastRed) << x;
        EXPECT_GE(qBlue(c), lastBlue) << x;
        lastRed = qRed(c);
        lastBlue = qBlue(c);
    }
    // Filled up to its edges, nothing past them.
    EXPECT_GT(qRed(page.image.pixel(page.pixel(21, 61))), 200);
    // Exact white is required here, so not even a faint tint may reach this far below the fill's
    // lower edge.
    EXPECT_EQ(page.image.pixel(page.pixel(100, 57)), qRgb(255, 255, 255));
}

} // namespace
