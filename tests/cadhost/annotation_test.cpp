// Annotations: dimensions through their blocks and without them, leaders
// with arrowheads, multileaders, tables, arc and large-radius dimensions;
// the geometry the reader builds for them and where a plot puts the ink.
// The drawings come from make_annotation_fixtures.py; the expected points
// of dimensions drawn without their blocks are those of ezdxf's own
// rendering of the same dimension (its arrowheads and text middle points).

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "dimensionsketch.h"
#include "geometrybuilder.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace {

// Serves as a position and also as a direction, as in expectDot and expectArrow, where only the
// ratio or the unit length of x and y counts.
struct Pt
{
    double x = 0, y = 0;
};

// ANNOTATION_FIXTURES has to expand to a string literal: the "/" is joined to it by the compiler,
// inside QStringLiteral.
QString fixture(const char* name)
{
    return QStringLiteral(ANNOTATION_FIXTURES "/") + QString::fromLatin1(name);
}

// The items of a block, or of model space (ref -1).
std::vector<const dxf::Item*> itemsOf(const dxf::Geometry& g, qint32 block)
{
    // The pointers lead into g.items, so the geometry has to outlive the result. Order is kept,
    // and the tests below rely on that when they pick items by index.
    std::vector<const dxf::Item*> out;
    // A block and model space are each one unbroken run of g.items, given by its first index and a
    // count. An index past the last block is not caught here; any negative one means model space.
    const quint32 first = block < 0 ? g.modelFirst : g.blocks[size_t(block)].first;
    const quint32 count = block < 0 ? g.modelCount : g.blocks[size_t(block)].count;
    for (quint32 i = first; i < first + count; ++i)
        out.push_back(&g.items[i]);
    return out;
}

// The tip of a Fill triangle: its corner where the two long sides meet.
Pt tipOf(const dxf::Geometry& g, const dxf::Item& fill)
{
    // Two leading numbers, 1 and 3 for a triangle, come before the corners, so the tip is at n[2],
    // n[3] and the base corners at n[4] to n[7]. The checks don't stop the test; the tip is read
    // even when they fail.
    const double* n = g.at(fill);
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(n[1], 3);
    return {n[2], n[3]};
}

// Measures the slanted side from the tip to the first base corner, which is a little longer than
// the arrow itself. With a base half as wide as expectArrow assumes (length / 6 to either side),
// an arrow of 5 gives 5 * sqrt(1 + 1/36) = 5.07 and one of 10 gives 10.14. That is why callers
// compare with a tolerance of 0.1 or 0.2 and not exactly.
double sideOf(const dxf::Geometry& g, const dxf::Item& fill)
{
    const double* n = g.at(fill);
    return std::hypot(n[4] - n[2], n[5] - n[3]);
}

// The tolerance is a straight distance, not one per axis, and a point exactly that far away still
// counts. A NaN coordinate makes the comparison false.
bool near(Pt a, Pt b, double tolerance) { return std::hypot(a.x - b.x, a.y - b.y) <= tolerance; }

// For failure messages: the numbers are cut to six significant digits, so two points that differ
// by less can print alike.
std::string str(Pt p) { return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y).toStdString(); }

// ---------------------------------------------------------------------------
// The dimension sketch on its own.

TEST(DimensionSketch, ValuesAndTextsAreWrittenAsTheStyleSays)
{
    // In the rows below, zeros acts as a set of bits: 4 drops the leading zero, 8 the trailing
    // ones, and 12 = 4 + 8 does both. The value is rounded to a multiple of round, where 0 means
    // no rounding: 7.3 with 0.5 is 14.6 steps, so 15 steps, so 7.5.
    struct ValueCase
    {
        double value;
        int decimals, zeros;
        double round;
        char16_t separator;
        const char* expected;
    };
    const std::vector<ValueCase> values = {
        {80, 1, 0, 0, u'.', "80.0"},
        {80, 4, 8, 0, u'.', "80"},          // trailing zeros suppressed
        {0.5, 2, 4, 0, u'.', ".50"},        // the leading one
        {0.5, 2, 12, 0, u'.', ".5"},        // both
        {-0.25, 2, 4, 0, u'.', "-.25"},
        {1.5, 1, 0, 0, u',', "1,5"},        // DIMDSEP
        {7.3, 1, 0, 0.5, u'.', "7.5"},      // DIMRND
        {1e300, 2, 8, 0, u'.', nullptr},    // long, but a number
    };
    for (const ValueCase& c : values) {
        dxf::annot::DimStyle st;
        st.round = c.round;
        st.separator = QChar(c.separator);
        const QString t = dxf::annot::formatValue(c.value, st, c.decimals, c.zeros);
        // No text is given for 1e300 because a double holds it only approximately, so its digits
        // need not be a 1 followed by zeros. The length is certain: 301 digits before the point,
        // and zeros = 8 removes the two decimals.
        if (c.expected)
            EXPECT_EQ(t, QString::fromUtf8(c.expected)) << c.value;
        else
            EXPECT_EQ(t.size(), 301) << "1e300 is 301 digits";
    }

    // raw is the dimension's own text and post comes from the style. The measured value is passed
    // in already formatted as "80.0", so these rows test only how the three are put together.
    struct TextCase
    {
        const char* raw;
        const char* post;
        const char* expected;
    };
    const std::vector<TextCase> texts = {
        {"", "", "80.0"},
        {"<>", "", "80.0"},
        {"L=<>", "", "L=80.0"},
        {" ", "", ""},                     // suppressed
        {"\\A1;<>\\Pmax", "", "80.0 max"}, // MTEXT codes dropped, lines joined
        {"%%c<>", "", "⌀80.0"},
        {"", "<> mm", "80.0 mm"},          // DIMPOST with the value's place
        {"", " mm", "80.0 mm"},            // ... and as a suffix
        {"no value", "", "no value"},
    };
    for (const TextCase& c : texts) {
        dxf::annot::DimStyle st;
        st.post = QString::fromUtf8(c.post);
        EXPECT_EQ(dxf::annot::dimensionText(QString::fromUtf8(c.raw), QStringLiteral("80.0"), st),
                  QString::fromUtf8(c.expected))
            << c.raw << " / " << c.post;
    }
}

// Runs sketchDimension once, in the constructor, on a linear dimension (type 0) between p13 and
// p14 whose dimension line passes through height lineY. Fields of the input not set here keep
// their defaults. drawn holds the return value and out the shapes.
struct Sketched
{
    dxf::AnnotationSketch out;
    bool drawn = false;
    Sketched(const dxf::annot::DimStyle& st, Pt p13, Pt p14, double lineY)
    {
        dxf::annot::DimensionInput in;
        in.type = 0;
        in.p13 = {p13.x, p13.y};
        in.p14 = {p14.x, p14.y};
        in.p10 = {p14.x, lineY};
        drawn = dxf::annot::sketchDimension(in, st, 2.5, out);
    }
};

TEST(DimensionSketch, TicksArrowsOutsideAndSuppressedExtensionLines)
{
    // The base style the cases copy and change. With the line at height 10 and the measured points
    // at height 0, an extension line starts at 0 + 1 = 1 and ends at 10 + 2 = 12.
    dxf::annot::DimStyle st;
    st.arrow = 5;
    st.extOffset = 1;
    st.extBeyond = 2;
    {
        SCOPED_TRACE("ticks (DIMTSZ) and the dimension line past them (DIMDLE)");
        dxf::annot::DimStyle ticks = st;
        ticks.tick = 1;
        ticks.lineBeyond = 2;
        const Sketched s(ticks, {0, 0}, {80, 0}, 10);
        ASSERT_TRUE(s.drawn);
        EXPECT_TRUE(s.out.fills.empty());
        ASSERT_EQ(s.out.lines.size(), 5u); // two extension lines, the dimension line, two ticks
        EXPECT_EQ(s.out.lines[0].points.front().y, 1) << "DIMEXO";
        EXPECT_EQ(s.out.lines[0].points.back().y, 12) << "DIMEXE";
        // Index 2, since the two extension lines come first. The line overshoots both ends of the
        // 0 to 80 span by lineBeyond, hence -2 and 82.
        const auto& line = s.out.lines[2].points;
        EXPECT_EQ(line.front().x, -2);
        EXPECT_EQ(line.back().x, 82);
        const auto& tick = s.out.lines[3].points;
        // A tick reaches one tick size to either side of the line's end in both x and y, so it is
        // the diagonal of a 2 by 2 square: 2 * sqrt(2) = 2.83.
        EXPECT_NEAR(std::hypot(tick[1].x - tick[0].x, tick[1].y - tick[0].y), 2 * std::sqrt(2.0), 1e-9);
        EXPECT_NEAR((tick[0].x + tick[1].x) / 2, 0, 1e-9) << "across the end of the line";
    }
    {
        SCOPED_TRACE("no room for the arrows: outside, pointing in");
        // Two arrows of 5 need 10 and only 6 lies between the extension lines, so they move
        // outside. The tips stay on the extension lines at 0 and 6.
        const Sketched s(st, {0, 0}, {6, 0}, 10);
        ASSERT_EQ(s.out.fills.size(), 2u);
        // Corner 0 is the tip and corner 1 is on the base. A base at -5 with the tip at 0 means
        // the arrow points right, towards the measured span; the second mirrors it, from 11 back
        // to 6.
        const auto& first = s.out.fills[0].corners;
        EXPECT_EQ(first[0].x, 0);
        EXPECT_NEAR(first[1].x, -5, 1e-9) << "its base left of the extension line";
        EXPECT_NEAR(s.out.fills[1].corners[1].x, 11, 1e-9);
        // The dimension line comes last and runs on two arrow sizes past each extension line: 0 -
        // 10 = -10 and 6 + 10 = 16.
        EXPECT_EQ(s.out.lines.back().points.front().x, -10);
        EXPECT_EQ(s.out.lines.back().points.back().x, 16);
    }
    {
        SCOPED_TRACE("first extension line suppressed (DIMSE1)");
        dxf::annot::DimStyle one = st;
        one.noExt1 = true;
        const Sketched s(one, {0, 0}, {80, 0}, 10);
        // What is left is the second extension line and the dimension line. Nothing is put in the
        // place of the suppressed line, so index 0 is now the line at x = 80.
        ASSERT_EQ(s.out.lines.size(), 2u);
        EXPECT_EQ(s.out.lines[0].points.front().x, 80);
    }
    {
        SCOPED_TRACE("an unknown kind");
        dxf::annot::DimensionInput in;
        in.type = 7;
        dxf::AnnotationSketch out;
        EXPECT_FALSE(dxf::annot::sketchDimension(in, st, 2.5, out));
    }
}

// Reading the file once for the whole suite keeps each test cheap. All tests share the one
// drawing, so they must only read it, and g() is valid only between SetUpTestSuite and
// TearDownTestSuite.
struct AnnotationDrawing : ::testing::Test
{
    static void SetUpTestSuite() { drawing = new DxfDrawing(readDxfFile(fixture("annotations.dxf"))); }
    static void TearDownTestSuite() { delete drawing; }
    static const dxf::Geometry& g() { return *drawing->geometry; }
    static inline DxfDrawing* drawing = nullptr;
};

TEST_F(AnnotationDrawing, NothingIsLeftOffTheNotDrawnList)
{
    // The types are gathered before the check so that a failure names them instead of saying only
    // that the map isn't empty.
    std::string listed;
    for (const auto& [type, count] : g().unknownTypes)
        listed += type.toStdString() + " x" + std::to_string(count) + "; ";
    EXPECT_TRUE(g().unknownTypes.empty()) << listed;
    EXPECT_EQ(g().unknownCount, 0);
}

// One expected dimension. An empty tips list also selects the ordinate branch in the loop below,
// which compares the leader's vertices, so a dimension of another kind can't be listed without
// tips.
struct BlocklessCase
{
    const char* name;
    int insert;           // the DIMENSION's index among model space's Insert items
    const char* text;
    Pt textAt;
    std::vector<Pt> tips; // arrowheads
    double arrow = 5;     // their size: DIMASZ
};

TEST_F(AnnotationDrawing, DimensionsWithoutTheirBlockAreBuiltFromTheirDefinitionPoints)
{
    // Inserts are addressed by their position in this list, here and in
    // ArrowheadsAreTheBlocksTheDimensionStyleNames. An entity added to the drawing before the
    // others shifts those indices; the check on 14 is there to catch a change in number.
    std::vector<const dxf::Item*> inserts;
    for (const dxf::Item* it : itemsOf(g(), -1)) {
        if (it->kind == dxf::Kind::Insert)
            inserts.push_back(it);
    }
    // Dimensions 0-7, the leader's arrowhead block, the ordinate dimension,
    // the multileader's block, the table, the arc and the large-radius dimension.
    ASSERT_EQ(inserts.size(), 14u);
    // A negative ref would be taken for model space by itemsOf, so this has to hold before the
    // blocks are looked into.
    for (const dxf::Item* it : inserts)
        EXPECT_GE(it->ref, 0) << "every reference has a block to draw";

    // The points can be worked out by hand. The aligned tips are 60 and 40 apart, and hypot(60,
    // 40) = 72.11 gives "72.1". The radius text lies 49 out from the centre 60,170 at 45 degrees
    // and 4 beside the line: 60 + 34.65 - 2.83 = 91.82 and 170 + 34.65 + 2.83 = 207.48. The
    // angle's text is at radius 42.43 + 4 from 330,150 on the bisector: 330 + 46.43 * 0.7071 =
    // 362.83.
    const std::vector<BlocklessCase> cases = {
        {"linear, no group 2", 1, "80.0", {190, 274}, {{150, 270}, {230, 270}}},
        // ezdxf leaves "L=<>" unreplaced in its own block; the value is the length.
        {"linear, DIMASZ overridden in its extended data", 2, "80.0", {190, 234}, {{150, 230}, {230, 230}}, 10},
        {"aligned, a name with no block", 3, "L=72.1", {282.234, 261.649}, {{254.453, 238.321}, {314.453, 278.321}}},
        {"radius", 4, "R30.0", {91.820, 207.477}, {{81.213, 191.213}}},
        {"diameter", 5, "⌀50.0", {116, 174}, {{135, 170}, {185, 170}}},
        {"angular, 3 points", 6, "90°", {362.828, 182.828}, {{372.426, 150}, {330, 192.426}}},
        {"X ordinate", 9, "30.0", {206, 125}, {}},
    };
    for (const BlocklessCase& c : cases) {
        SCOPED_TRACE(c.name);
        const dxf::Item& insert = *inserts[size_t(c.insert)];
        ASSERT_GE(insert.ref, 0);
        const dxf::Block& block = g().blocks[size_t(insert.ref)];
        EXPECT_EQ(block.name, QStringLiteral("*DIMENSION"));
        // An insert holds its position, then the images of the x and y axes. 0,0, 1,0, 0,1 leaves
        // everything in place, because the built block is already in drawing coordinates.
        const double* t = g().at(insert);
        EXPECT_EQ((std::vector<double>(t, t + 6)), (std::vector<double>{0, 0, 1, 0, 0, 1})) << "drawn where it stands";
        std::vector<Pt> tips;
        int texts = 0, lines = 0;
        for (const dxf::Item* it : itemsOf(g(), insert.ref)) {
            EXPECT_EQ(it->layer, 0) << "on the dimension's layer, through the block";
            // Arrowheads here are plain fills. A style that names an arrowhead block gives inserts
            // instead, which the _DOT test covers.
            if (it->kind == dxf::Kind::Fill) {
                tips.push_back(tipOf(g(), *it));
                EXPECT_NEAR(sideOf(g(), *it), c.arrow, 0.2) << "DIMASZ";
                EXPECT_EQ(it->color, dxf::kByBlock);
            } else if (it->kind == dxf::Kind::Text) {
                ++texts;
                EXPECT_EQ(g().texts[it->ref], QString::fromUtf8(c.text));
                const double* n = g().at(*it);
                EXPECT_TRUE(near({n[0], n[1]}, c.textAt, 0.01)) << str({n[0], n[1]});
                EXPECT_DOUBLE_EQ(n[2], 5) << "DIMTXT 5";
            } else if (it->kind == dxf::Kind::Polyline) {
                ++lines;
            }
        }
        EXPECT_EQ(texts, 1);
        // Only a lower bound, because the number of lines depends on the kind: a linear dimension
        // has two extension lines and a dimension line, an ordinate one has its leader.
        EXPECT_GE(lines, 1);
        if (c.tips.empty()) { // the ordinate's leader, as ezdxf draws it: out 2 arrow sizes, across, up past the text
            const dxf::Item* line = itemsOf(g(), insert.ref).front();
            ASSERT_EQ(line->kind, dxf::Kind::Polyline);
            const double* p = g().at(*line);
            const std::vector<double> expected = {200, 97, 200, 105, 210, 105, 210, 115};
            // A polyline stores three numbers per vertex, of which only x and y are compared. For
            // k = 5 the index is 3 * 2 + 1 = 7, the y of the third vertex.
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_NEAR(p[3 * (k / 2) + k % 2], expected[k], 1e-9) << "coordinate " << k;
            // One number comes on top of the three per vertex, so the vertices number (count - 1)
            // / 3. A count of 16 would mean 5 vertices, with the last y at 3 * 4 + 1 = 13.
            const double end = p[3 * ((line->count - 1) / 3 - 1) + 1];
            EXPECT_GT(end, 130) << "past the text, which ends about 135";
            EXPECT_LT(end, 137);
        }
        // With equal counts and expected tips that lie far apart, finding each of them also proves
        // there is no stray arrowhead. The order in which the tips are drawn is left open.
        ASSERT_EQ(tips.size(), c.tips.size());
        for (const Pt& expected : c.tips) {
            const bool found = std::any_of(tips.begin(), tips.end(), [&](Pt p) { return near(p, expected, 0.01); });
            EXPECT_TRUE(found) << "an arrowhead at " << str(expected);
        }
    }
}

TEST_F(AnnotationDrawing, LeaderHasItsArrowheadSizedByItsDimensionStyle)
{
    // Dimensions keep their arrowheads inside their blocks, so the fills that stand directly in
    // model space belong to leaders and multileaders, in the order of the entities.
    std::vector<const dxf::Item*> fills;
    for (const dxf::Item* it : itemsOf(g(), -1)) {
        if (it->kind == dxf::Kind::Fill)
            fills.push_back(it);
    }
    // The two leaders', then one per multileader.
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_TRUE(near(tipOf(g(), *fills[0]), {250, 150}, 1e-9));
    EXPECT_NEAR(sideOf(g(), *fills[0]), 5, 0.1);
    // Pointing away from the next vertex: its base towards 280,170.
    const double* n = g().at(*fills[0]);
    const Pt base{(n[4] + n[6]) / 2, (n[5] + n[7]) / 2};
    // The base middle is 5 back along the first segment, which runs by (30, 20) with length 36.06:
    // 250 + 4.16 and 150 + 2.77. This catches an arrowhead of the right size that is turned the
    // wrong way.
    EXPECT_TRUE(near(base, {250 + 5 * 30 / std::hypot(30, 20), 150 + 5 * 20 / std::hypot(30, 20)}, 0.01)) << str(base);
    EXPECT_TRUE(near(tipOf(g(), *fills[1]), {350, 215}, 1e-9));
    EXPECT_TRUE(near(tipOf(g(), *fills[2]), {300, 110}, 1e-9));
    EXPECT_TRUE(near(tipOf(g(), *fills[3]), {40, 60}, 1e-9));

    // Path type 1: a curve through the vertices, not straight lines between them.
    const auto model = itemsOf(g(), -1);
    // The spline leader is recognised by its first vertex, which is also the tip of its arrowhead
    // at 350,215.
    const auto spline = std::find_if(model.begin(), model.end(), [](const dxf::Item* it) {
        return it->kind == dxf::Kind::Polyline && g().at(*it)[0] == 350 && g().at(*it)[1] == 215;
    });
    ASSERT_NE(spline, model.end());
    const double* p = g().at(**spline);
    const quint32 points = ((*spline)->count - 1) / 3;
    EXPECT_GT(points, 10u);
    EXPECT_TRUE(near({p[3 * (points - 1)], p[3 * (points - 1) + 1]}, {400, 225}, 1e-6));
    // Distances are taken to the curve's vertices, not to the segments between them. A polyline
    // through the three leader vertices would peak at exactly 235, so a peak above 235.01 shows
    // that the curve swings over the middle one.
    double closest = 1e9, highest = 0;
    for (quint32 i = 0; i < points; ++i) {
        closest = std::min(closest, std::hypot(p[3 * i] - 370, p[3 * i + 1] - 235));
        highest = std::max(highest, p[3 * i + 1]);
    }
    EXPECT_LT(closest, 0.05) << "through the middle vertex";
    EXPECT_GT(highest, 235.01) << "rounded over it, not a corner";
}

TEST_F(AnnotationDrawing, ArrowheadsAreTheBlocksTheDimensionStyleNames)
{
    std::vector<const dxf::Item*> inserts;
    for (const dxf::Item* it : itemsOf(g(), -1)) {
        if (it->kind == dxf::Kind::Insert)
            inserts.push_back(it);
    }
    ASSERT_EQ(inserts.size(), 14u);
    // Checks position, size and rotation of one arrowhead insert. The y axis is the x axis turned
    // a quarter to the left: for direction (-1, 0) the axes are (-5, 0) and (0, -5), a half turn
    // without mirroring. A failed ASSERT leaves only this lambda; the test goes on.
    const auto expectDot = [](const dxf::Item& it, Pt tip, Pt direction) {
        ASSERT_EQ(it.kind, dxf::Kind::Insert);
        ASSERT_GE(it.ref, 0);
        EXPECT_EQ(g().blocks[size_t(it.ref)].name, QStringLiteral("_DOT"));
        const double* n = g().at(it);
        EXPECT_TRUE(near({n[0], n[1]}, tip, 1e-9)) << str({n[0], n[1]});
        // Scaled by DIMASZ 5, its x axis along the arrow's direction.
        EXPECT_NEAR(n[2], 5 * direction.x, 1e-9);
        EXPECT_NEAR(n[3], 5 * direction.y, 1e-9);
        EXPECT_NEAR(n[4], -5 * direction.y, 1e-9);
        EXPECT_NEAR(n[5], 5 * direction.x, 1e-9);
    };
    // The dimension without its block: its arrowheads inside the block built for it.
    const auto parts = itemsOf(g(), inserts[7]->ref);
    std::vector<const dxf::Item*> arrows;
    for (const dxf::Item* it : parts) {
        EXPECT_NE(it->kind, dxf::Kind::Fill) << "no closed filled arrow";
        if (it->kind == dxf::Kind::Insert)
            arrows.push_back(it);
    }
    ASSERT_EQ(arrows.size(), 2u);
    // The arrows point away from each other, out to the extension lines at 340 and 400.
    expectDot(*arrows[0], {340, 260}, {-1, 0});
    expectDot(*arrows[1], {400, 260}, {1, 0});
    // DIMLDRBLK for the leader.
    const double l = std::hypot(30, 15);
    expectDot(*inserts[8], {100, 110}, {-30 / l, -15 / l});
}

TEST_F(AnnotationDrawing, MultileaderKeepsItsTextAndItsBlockByHandle)
{
    const auto model = itemsOf(g(), -1);
    const auto mtext = std::find_if(model.begin(), model.end(),
                                    [](const dxf::Item* it) { return it->kind == dxf::Kind::MText; });
    ASSERT_NE(mtext, model.end());
    EXPECT_EQ(g().texts[(*mtext)->ref], QStringLiteral("MLTEXT"));
    const double* n = g().at(**mtext);
    EXPECT_EQ((std::vector<double>(n, n + 6)), (std::vector<double>{330, 130, 5, 0, 0, 1}));
    // Leader lines: tip, last point, landing.
    bool leader = false;
    for (const dxf::Item* it : model) {
        const double* p = g().at(*it);
        // 10 numbers are three vertices: 3 * 3 + 1. The second vertex is then at p[3], p[4] and
        // the third at p[6], p[7]. The kind is tested first, since the numbers of other items mean
        // something else.
        if (it->kind == dxf::Kind::Polyline && it->count == 10 && p[0] == 300 && p[1] == 110) {
            leader = true;
            EXPECT_EQ((std::vector<double>{p[3], p[4], p[6], p[7]}), (std::vector<double>{320, 127.5, 328, 127.5}));
        }
    }
    EXPECT_TRUE(leader);
    bool mark = false;
    for (const dxf::Item* it : model) {
        // Here ref is tested before it is used as an index: an insert without a block has a
        // negative one, and the conversion to size_t would turn that into a huge number.
        if (it->kind == dxf::Kind::Insert && it->ref >= 0 && g().blocks[size_t(it->ref)].name == u"MARK") {
            mark = true;
            EXPECT_EQ(g().at(*it)[0], 70);
            EXPECT_EQ(g().at(*it)[1], 80);
        }
    }
    EXPECT_TRUE(mark) << "the block record's handle names block MARK";
}

TEST(AnnotationsNotDrawn, AreListedByWhatTheyLack)
{
    const DxfDrawing d = readDxfFile(fixture("notdrawn.dxf"));
    // The list is keyed by the full reason, so these texts must match the reader's wording
    // exactly. The size check at the end makes sure that nothing else is listed.
    const auto& listed = d.geometry->unknownTypes;
    for (const char* type : {"ARC_DIMENSION without its block", "ACAD_TABLE without its block",
                             "DIMENSION (kind 7) without its block"}) {
        const auto it = listed.find(QString::fromLatin1(type));
        ASSERT_NE(it, listed.end()) << type;
        EXPECT_EQ(it->second, 1) << type;
    }
    EXPECT_EQ(listed.size(), 3u);
    // The leader's style is not in the table: the header's $DIMASZ 8.
    const dxf::Geometry& g = *d.geometry;
    const auto model = itemsOf(g, -1);
    const auto fill = std::find_if(model.begin(), model.end(),
                                   [](const dxf::Item* it) { return it->kind == dxf::Kind::Fill; });
    ASSERT_NE(fill, model.end());
    EXPECT_TRUE(near(tipOf(g, **fill), {100, 100}, 1e-9));
    EXPECT_NEAR(sideOf(g, **fill), 8, 0.2);
}

// A drawing written group by group: header, one dimension style, blocks, entities.
struct Groups
{
    // Collects DXF text: each call writes a group as a code line and a value line, and returns the
    // object so that calls can be chained. d is open so that finished groups can be appended
    // whole.
    QByteArray d;
    Groups& operator()(int code, const QByteArray& value)
    {
        d += QByteArray::number(code) + "\n" + value + "\n";
        return *this;
    }
};

QByteArray drawingWith(const QByteArray& blocks, const QByteArray& entities)
{
    // blocks and entities are pasted in unchanged, so each must consist of complete code and value
    // pairs. HUGE has an arrow size (41) and a text height (140) of 1e300. NOARROWBLOCK names its
    // arrowheads by the handles ABC and ABD, which no block written by these tests has.
    Groups g;
    g(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1024")(0, "ENDSEC");
    g(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "DIMSTYLE");
    g(0, "DIMSTYLE")(2, "HUGE")(70, "0")(41, "1e300")(140, "1e300");
    g(0, "DIMSTYLE")(2, "NOARROWBLOCK")(70, "0")(41, "3")(341, "ABC")(342, "ABD")(0, "ENDTAB")(0, "ENDSEC");
    g(0, "SECTION")(2, "BLOCKS");
    g.d += blocks;
    g(0, "ENDSEC")(0, "SECTION")(2, "ENTITIES");
    g.d += entities;
    g(0, "ENDSEC")(0, "EOF");
    return g.d;
}

// The builder on its own, fed records as the reader splits them.
struct Records
{
    // Each record is the list of groups of one entity or style, without the group 0 that names it;
    // that name is passed to the builder separately.
    std::vector<std::vector<std::pair<int, std::string>>> records;
    std::vector<dxf::Group> groups(size_t i) const
    {
        std::vector<dxf::Group> out;
        for (const auto& [code, value] : records[i])
            out.push_back({code, value});
        return out;
    }
};

TEST(AnnotationInput, ExtendedDataOverridesTheDimensionStyle)
{
    // ezdxf writes a dimension's own DIMASZ as ACAD DSTYLE extended data.
    const Records r{{
        {{2, "TESTDIM"}, {41, "5"}, {140, "5"}},
        {{3, "TESTDIM"}, {70, "0"}, {13, "0"}, {14, "80"}, {10, "0"}, {20, "20"}, {1001, "ACAD"}, {1000, "DSTYLE"},
         {1002, "{"}, {1070, "41"}, {1040, "10.0"}, {1070, "140"}, {1040, "2.0"}, {1002, "}"}},
        {{3, "TESTDIM"}, {70, "0"}, {13, "0"}, {14, "80"}, {10, "0"}, {20, "40"}, {1001, "OTHERAPP"}, {1002, "{"},
         {1070, "41"}, {1040, "10.0"}, {1002, "}"}},
    }};
    dxf::Geometry g;
    // The builder gets its text decoder from outside. Here the bytes are taken as UTF-8, with the
    // length given because a string_view need not end in a null.
    dxf::GeometryBuilder b(g, [](std::string_view raw) { return QString::fromUtf8(raw.data(), qsizetype(raw.size())); });
    // The style goes in before the dimensions that name it, and the geometry is looked at only
    // after finish().
    b.dimensionStyle(r.groups(0));
    b.beginModelSpace();
    b.entity("DIMENSION", r.groups(1));
    b.entity("DIMENSION", r.groups(2));
    b.finish();
    ASSERT_EQ(g.modelCount, 2u);
    // The first entry spells out std::tuple so that the list's element type can be deduced; the
    // rest are braces. Dimension 0 takes 10 and 2 from the ACAD data, where each 1070 names a
    // style code and the 1040 after it gives the value. Dimension 1 has similar data under another
    // application's name, which must be ignored, so it keeps 5 and 5.
    for (const auto& [index, arrow, text] : {std::tuple{0, 10.0, 2.0}, {1, 5.0, 5.0}}) {
        SCOPED_TRACE("dimension " + std::to_string(index));
        // Each dimension puts a single insert into model space, so the dimension's number is also
        // the offset from modelFirst.
        const dxf::Item& insert = g.items[g.modelFirst + quint32(index)];
        ASSERT_GE(insert.ref, 0);
        int fills = 0;
        for (const dxf::Item* it : itemsOf(g, insert.ref)) {
            if (it->kind == dxf::Kind::Fill) {
                ++fills;
                EXPECT_NEAR(sideOf(g, *it), arrow, 0.2);
            } else if (it->kind == dxf::Kind::Text) {
                EXPECT_EQ(g.at(*it)[2], text);
                EXPECT_EQ(g.texts[it->ref], QStringLiteral("80.0000")) << "DIMDEC not given: 4 decimals";
            }
        }
        EXPECT_EQ(fills, 2);
    }
}

TEST(AnnotationInput, ADimensionInABlockFindsItsBlockDefinedAfterIt)
{
    // OUTER becomes block 0 and *D9 block 1. The dimension in OUTER is read when *D9 isn't known
    // yet, so its reference can be settled only once the blocks have been read.
    Groups blocks, entities;
    blocks(0, "BLOCK")(2, "OUTER")(70, "0")(10, "0")(20, "0");
    blocks(0, "DIMENSION")(2, "*D9")(70, "0")(13, "0")(23, "0")(14, "10")(24, "0")(10, "0")(20, "5");
    blocks(0, "ENDBLK")(0, "BLOCK")(2, "*D9")(70, "1")(10, "0")(20, "0");
    blocks(0, "LINE")(10, "0")(20, "0")(11, "10")(21, "0")(0, "ENDBLK");
    entities(0, "INSERT")(2, "OUTER")(10, "0")(20, "0");
    const DxfDrawing d = readDxfData(drawingWith(blocks.d, entities.d), QStringLiteral("later.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // A third block would mean that the dimension was built from its points, although the file
    // holds a block for it.
    ASSERT_EQ(g.blocks.size(), 2u) << "no block built for it";
    ASSERT_EQ(g.blocks[0].count, 1u);
    const dxf::Item& dimension = g.items[g.blocks[0].first];
    EXPECT_EQ(dimension.kind, dxf::Kind::Insert);
    EXPECT_EQ(dimension.ref, 1);
    EXPECT_TRUE(g.unknownTypes.empty());
}

TEST(AnnotationInput, BrokenAndOutOfRangeRecordsDrawWhatTheyCanAndStayFinite)
{
    // listed doubles as a switch: with a text, exactly that entry must be on the list; with null,
    // the list must be empty.
    struct Case
    {
        const char* name;
        QByteArray groups;
        const char* listed; // on the not-drawn list, or null
    };
    const auto records = [](std::initializer_list<std::pair<int, const char*>> groups) {
        Groups g;
        for (const auto& [code, value] : groups)
            g(code, value);
        return g.d;
    };
    // The first row aims at overflow in plain subtraction: 1e308 - (-1e308) is past the largest
    // double, about 1.8e308, and would become infinite. Similarly, squaring the 1e300 sizes of
    // HUGE overflows. The row with the arrowhead blocks has to stay last, because the code after
    // the loop takes it with cases.back().
    const std::vector<Case> cases = {
        {"linear dimension at the ends of the number range",
         records({{0, "DIMENSION"}, {70, "1"}, {13, "1e308"}, {23, "-1e308"}, {14, "-1e308"}, {24, "1e308"},
                  {10, "1e308"}, {20, "1e308"}}), nullptr},
        {"a style with 1e300 arrows and text",
         records({{0, "DIMENSION"}, {3, "HUGE"}, {70, "0"}, {13, "0"}, {14, "10"}, {10, "0"}, {20, "5"}}), nullptr},
        {"radius of length 0", records({{0, "DIMENSION"}, {70, "4"}, {10, "5"}, {20, "5"}, {15, "5"}, {25, "5"}}),
         nullptr},
        {"angle between parallel lines",
         records({{0, "DIMENSION"}, {70, "2"}, {13, "0"}, {14, "10"}, {10, "0"}, {20, "5"}, {15, "10"}, {25, "5"}}),
         "DIMENSION (kind 2) without its block"},
        {"multileader cut off inside its context",
         records({{0, "MULTILEADER"}, {300, "CONTEXT_DATA{"}, {302, "LEADER{"}, {304, "LEADER_LINE{"}, {10, "1"}}),
         nullptr},
        {"multileader line outside a leader, leader without lines",
         records({{0, "MULTILEADER"}, {300, "CONTEXT_DATA{"}, {304, "LEADER_LINE{"}, {10, "1"}, {305, "}"},
                  {302, "LEADER{"}, {303, "}"}, {301, "}"}, {42, "1e308"}}), nullptr},
        {"multileader block by a handle no block has",
         records({{0, "MULTILEADER"}, {300, "CONTEXT_DATA{"}, {296, "1"}, {341, "FFFFFFFFFFFFFFFFF"}, {301, "}"}}),
         "MULTILEADER block content without its block"},
        {"leader of one vertex, of two equal ones",
         records({{0, "LEADER"}, {10, "3"}, {20, "3"}, {0, "LEADER"}, {10, "3"}, {20, "3"}, {10, "3"}, {20, "3"}}),
         nullptr},
        {"table without its block name", records({{0, "ACAD_TABLE"}, {10, "3"}, {20, "3"}}), "ACAD_TABLE"},
        {"arrowhead blocks the file lacks",
         records({{0, "LEADER"}, {3, "NOARROWBLOCK"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}, {0, "DIMENSION"},
                  {3, "NOARROWBLOCK"}, {70, "0"}, {13, "0"}, {14, "80"}, {10, "0"}, {20, "20"}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DxfDrawing d = readDxfData(drawingWith({}, c.groups), QStringLiteral("broken.dxf"));
        const dxf::Geometry& g = *d.geometry;
        // A single infinite or NaN coordinate is enough to spoil the extents and the plot, so the
        // first one found ends the test.
        for (const double v : g.numbers)
            ASSERT_TRUE(std::isfinite(v));
        if (c.listed) {
            EXPECT_EQ(g.unknownTypes.size(), 1u);
            EXPECT_EQ(g.unknownTypes.count(QString::fromLatin1(c.listed)), 1u);
        } else {
            // The message is evaluated only when the check fails, and then the list has a first
            // entry to read.
            EXPECT_TRUE(g.unknownTypes.empty()) << g.unknownTypes.begin()->first.toStdString();
        }
        QString error;
        // An area to plot must be found for each case, also when nearly nothing was drawn.
        EXPECT_TRUE(cadplot::plotArea({&g}, &error)) << error.toStdString();
    }
    // The closed filled arrowhead stands in, at the arrow's size.
    const DxfDrawing d = readDxfData(drawingWith({}, cases.back().groups), QStringLiteral("arrows.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // Model space holds the leader's line, then its arrowhead, then the dimension, hence the
    // offsets 1 and 2.
    const dxf::Item& leaderArrow = g.items[g.modelFirst + 1];
    ASSERT_EQ(leaderArrow.kind, dxf::Kind::Insert);
    ASSERT_GE(leaderArrow.ref, 0);
    // The arrowhead block is drawn 1 long and the insert scales it. The fill's side is therefore
    // 1.014, and the insert's x axis is 3 * (-1, 0) for a tip at 0,0 with the next vertex to its
    // right.
    const dxf::Block& unit = g.blocks[size_t(leaderArrow.ref)];
    ASSERT_EQ(unit.count, 1u);
    EXPECT_EQ(g.items[unit.first].kind, dxf::Kind::Fill);
    EXPECT_NEAR(sideOf(g, g.items[unit.first]), 1, 0.02);
    EXPECT_EQ(g.at(leaderArrow)[2], -3) << "3 long, pointing away from 10,0";
    const dxf::Item& dimension = g.items[g.modelFirst + 2];
    int arrows = 0;
    // Comparing ref with the leader's shows that both entities share one arrowhead block, although
    // the leader and the dimension may name different handles.
    for (const dxf::Item* it : itemsOf(g, dimension.ref))
        arrows += it->kind == dxf::Kind::Insert && it->ref == leaderArrow.ref ? 1 : 0;
    EXPECT_EQ(arrows, 2);
}

TEST(AnnotationInput, TheFuzzSeedDrawsEachKindItHolds)
{
    // Every dimension kind, a leader with a hook line, a table, multileaders
    // with text and with a block by handle, written by hand.
    const DxfDrawing d = readDxfFile(QStringLiteral(FUZZ_DXF_SEEDS "/annotations.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // Kinds that never occur read as 0, because the map's [] inserts a zero for a key it lacks.
    std::map<dxf::Kind, int> kinds;
    for (const dxf::Item* it : itemsOf(g, -1))
        ++kinds[it->kind];
    EXPECT_EQ(kinds[dxf::Kind::Insert], 11); // 7 dimensions, 2 more, the table, a multileader's block
    EXPECT_EQ(kinds[dxf::Kind::MText], 1);
    EXPECT_EQ(kinds[dxf::Kind::Fill], 3);    // the leader's and the multileaders' arrowheads
    // The types are compared as one string, so their order matters: the expected text is sorted
    // alphabetically, as the list is walked.
    std::string listed;
    for (const auto& [type, count] : g.unknownTypes)
        listed += type.toStdString() + "; ";
    EXPECT_EQ(listed, "ARC_DIMENSION without its block; DIMENSION (kind 7) without its block; "
                      "LARGE_RADIAL_DIMENSION without its block; ");
    // The dimension in block INNER names *D9, which no block is: built for it.
    ASSERT_FALSE(g.blocks.empty());
    EXPECT_EQ(g.blocks[2].name, QStringLiteral("INNER"));
    // Follows the chain from INNER's first item, the dimension, through its ref to the block it
    // draws.
    EXPECT_EQ(g.blocks[size_t(g.items[g.blocks[2].first].ref)].name, QStringLiteral("*DIMENSION"));
}

// ---------------------------------------------------------------------------
// The plotted page, A3 at 1:1: a drawing unit is a millimetre of paper.

constexpr int kDpi = 300;
// 300 / 25.4 is 11.81 pixels per millimetre, so a pixel is about 0.085 drawing units. Together
// with rounding, the one-pixel margin of inkAt accepts ink up to about 0.13 units off.
constexpr double kPxPerMm = kDpi / 25.4;

struct Word
{
    QString text;
    Pt centre; // drawing units
};

// Adds to the shared drawing a raster of its plotted page and the words found in the PDF. The
// static functions here hide those of the base, so they have to call them: the drawing must exist
// before it is plotted, and it is deleted last.
struct PlottedAnnotations : AnnotationDrawing
{
    static void SetUpTestSuite()
    {
        AnnotationDrawing::SetUpTestSuite();
        cadplot::PlotInput input;
        input.geometry = drawing->geometry.get();
        std::copy(std::begin(drawing->limMin), std::end(drawing->limMin), input.limMin);
        std::copy(std::begin(drawing->limMax), std::end(drawing->limMax), input.limMax);
        input.paper = QPageSize(QPageSize::A3);
        // Without fitting, the plot keeps the scale of 1:1. The checks below turn drawing units
        // straight into paper millimetres and would all miss at another scale.
        input.setup.fit = false;
        input.setup.useStyles = false;
        // The directory and the PDF disappear at the end of this function, so the raster and the
        // words have to be read into memory before that.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("annotations.pdf"));
        QFile file(pdf);
        QString error;
        if (!file.open(QIODevice::WriteOnly) || !cadplot::writePdf(input, &file, &error))
            throw std::runtime_error(error.toStdString());
        // Closing writes out what QFile still buffers; pdfprobe opens the file by its path and
        // would otherwise see a cut-off PDF.
        file.close();
        page = new QImage(pdfprobe::raster(pdf, kDpi));
        words = new std::vector<Word>;
        // 297 mm is the height of an A3 page lying on its side. inkAt uses the same height to turn
        // y over.
        for (const pdfprobe::Word& w : pdfprobe::words(pdf, 297))
            words->push_back({w.text, {w.box.center().x(), w.box.center().y()}});
    }
    static void TearDownTestSuite()
    {
        delete page;
        delete words;
        AnnotationDrawing::TearDownTestSuite();
    }

    // Ink at drawing point x, y (within a pixel).
    static bool inkAt(Pt p)
    {
        // Image rows count down from the top while y counts up: the point 150,270 falls on column
        // 150 * 11.81 = 1772 and row 27 * 11.81 = 319. A grey below 160 counts as ink, which lets
        // the softened edge of a thin line pass. Pixels beyond the page are skipped, so a point
        // well off the page has no ink.
        const int px = int(std::lround(p.x * kPxPerMm)), py = int(std::lround((297 - p.y) * kPxPerMm));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = px + dx, y = py + dy;
                if (x >= 0 && y >= 0 && x < page->width() && y < page->height() && qGray(page->pixel(x, y)) < 160)
                    return true;
            }
        }
        return false;
    }
    // Looks at eleven points, both ends included, so a and b should lie on the line itself.
    // Callers stay clear of its drawn ends and of the arrowheads.
    static void expectInkAlong(Pt a, Pt b, const char* what)
    {
        for (int i = 0; i <= 10; ++i) {
            const Pt p{a.x + (b.x - a.x) * i / 10, a.y + (b.y - a.y) * i / 10};
            EXPECT_TRUE(inkAt(p)) << what << " at " << str(p);
        }
    }
    // A filled arrowhead with its tip at tip, pointing along (dx, dy): ink
    // well off its axis inside the triangle, none just outside it.
    static void expectArrow(Pt tip, double dx, double dy, double size, const char* what)
    {
        // Scaling to unit length lets callers pass any vector along the arrow, but not a zero one.
        const double l = std::hypot(dx, dy);
        const Pt d{dx / l, dy / l}, n{-d.y, d.x};
        // For size 5 the probes sit 4 behind the tip, where the triangle reaches 4 / 6 = 0.67 to
        // either side. Ink is expected 0.4 off the axis, which a thin line along the axis would
        // not reach, and none at 0.67 + 0.35 = 1.02, beyond the margin of inkAt.
        const double back = 0.8 * size, half = back / 6; // the triangle's half width there
        for (const double side : {-1.0, 1.0}) {
            const Pt inside{tip.x - d.x * back + n.x * side * half * 0.6, tip.y - d.y * back + n.y * side * half * 0.6};
            const Pt outside{tip.x - d.x * back + n.x * side * (half + 0.35), tip.y - d.y * back + n.y * side * (half + 0.35)};
            EXPECT_TRUE(inkAt(inside)) << what << ": filled at " << str(inside);
            EXPECT_FALSE(inkAt(outside)) << what << ": nothing beside it at " << str(outside);
        }
    }
    // The whole word must match. The result points into words, and is null when no such word is
    // near enough.
    static const Word* wordNear(const QString& text, Pt at, double within)
    {
        for (const Word& w : *words) {
            if (w.text == text && near(w.centre, at, within))
                return &w;
        }
        return nullptr;
    }
    // A rotated text comes out of pdftotext in pieces: those round at, in
    // the order they stand along the text's direction.
    static QString rotatedTextNear(Pt at, double within, double directionDeg)
    {
        // The angle runs counterclockwise with y upwards. Each piece is ranked by its projection
        // on that direction, so at -45 degrees the pieces come from upper left to lower right.
        // Every word in the circle is taken whatever it says, so within has to leave out
        // neighbouring texts.
        const double t = directionDeg * std::numbers::pi / 180;
        std::vector<const Word*> pieces;
        for (const Word& w : *words) {
            if (near(w.centre, at, within))
                pieces.push_back(&w);
        }
        std::sort(pieces.begin(), pieces.end(), [t](const Word* a, const Word* b) {
            return a->centre.x * std::cos(t) + a->centre.y * std::sin(t) < b->centre.x * std::cos(t) + b->centre.y * std::sin(t);
        });
        QString text;
        for (const Word* w : pieces)
            text += w->text;
        return text;
    }
    // Ink runs along a strip through at in direction dirDeg: where a text
    // standing there has its ink (gaps under 1.2 mm joined, as between letters).
    static std::vector<std::pair<double, double>> inkRunsAlong(Pt at, double dirDeg, double halfLength, double halfWidth)
    {
        // Walks along the text in steps of 0.1 and at each step searches across the strip until it
        // meets ink. A run is given as its start and end relative to at, so a text centred there
        // gives one run with its middle near 0. The half width must stay smaller than the distance
        // to the nearest line, or the line is counted as text.
        const double t = dirDeg * std::numbers::pi / 180;
        const Pt d{std::cos(t), std::sin(t)}, n{-d.y, d.x};
        std::vector<std::pair<double, double>> runs;
        for (double a = -halfLength; a <= halfLength; a += 0.1) {
            bool ink = false;
            for (double w = -halfWidth; w <= halfWidth && !ink; w += 0.1)
                ink = inkAt({at.x + d.x * a + n.x * w, at.y + d.y * a + n.y * w});
            if (!ink)
                continue;
            // The gap is measured from the last step that had ink. A new run starts with no length
            // and grows as further inked steps join it.
            if (!runs.empty() && a - runs.back().second < 1.2)
                runs.back().second = a;
            else
                runs.push_back({a, a});
        }
        return runs;
    }
    static std::string runsText(const std::vector<std::pair<double, double>>& runs)
    {
        std::string s;
        for (const auto& [from, to] : runs)
            s += QStringLiteral("[%1, %2] ").arg(from).arg(to).toStdString();
        return s;
    }
    static std::string wordsText()
    {
        std::string s;
        for (const Word& w : *words)
            s += w.text.toStdString() + " " + str(w.centre) + "; ";
        return s;
    }

    static inline QImage* page = nullptr;
    static inline std::vector<Word>* words = nullptr;
};

TEST_F(PlottedAnnotations, BlocklessLinearDimensionHasItsLinesArrowsAndText)
{
    // Stays between the bases of the arrowheads, at 155 and 225, so that the ink found is the
    // line's own.
    expectInkAlong({157, 270}, {223, 270}, "dimension line");
    // The samples end 0.3 short of the line's upper end at 270 + 3 = 273, and the check at 273.6
    // lies 0.6 beyond it.
    expectInkAlong({150, 252.3}, {150, 272.7}, "extension line 1");
    expectInkAlong({230, 252.3}, {230, 272.7}, "extension line 2");
    EXPECT_FALSE(inkAt({150, 250.9})) << "DIMEXO leaves a gap at the origin";
    EXPECT_FALSE(inkAt({150, 273.6})) << "DIMEXE ends the extension line 3 past the dimension line";
    expectArrow({150, 270}, -1, 0, 5, "left arrowhead");
    expectArrow({230, 270}, 1, 0, 5, "right arrowhead");
    EXPECT_TRUE(wordNear(QStringLiteral("80.0"), {190, 274}, 1.5)) << wordsText();
    // The same dimension with its block, as ezdxf rendered it, for comparison.
    EXPECT_TRUE(wordNear(QStringLiteral("80.0"), {60, 274}, 1.5)) << wordsText();
    // This dimension is the same one moved 130 to the left: 150 - 130 = 20 and 190 - 130 = 60.
    expectArrow({20, 270}, -1, 0, 5, "through its block");
}

TEST_F(PlottedAnnotations, BlocklessRadialAndAngularDimensionsAreDrawn)
{
    // The cosine and sine of 45 degrees. The arc has its centre at 60,170 and radius 30, so the
    // tip is at 60 + 21.21, 170 + 21.21, the same point as in the test without a plot.
    const double k = std::sqrt(0.5);
    // Radius: text outside, so the arrowhead points in at the arc.
    expectArrow({60 + 30 * k, 170 + 30 * k}, -k, -k, 5, "radius arrowhead");
    expectInkAlong({60 + 5 * k, 170 + 5 * k}, {60 + 25 * k, 170 + 25 * k}, "radius line");
    EXPECT_EQ(rotatedTextNear({91.82, 207.48}, 12, 45), QStringLiteral("R30.0")) << wordsText();
    // Centred on its middle point, along the radial line.
    // (pdftotext boxes rotated glyphs loosely: the ink says where the text is.)
    const auto radiusInk = inkRunsAlong({91.82, 207.48}, 45, 12, 2.5);
    // The strip reaches 2.5 to either side and the radius line passes 4 from the text's middle, so
    // it isn't counted. A single run means that no gap of 1.2 or more splits the text.
    ASSERT_EQ(radiusInk.size(), 1u) << runsText(radiusInk);
    EXPECT_NEAR((radiusInk[0].first + radiusInk[0].second) / 2, 0, 1) << runsText(radiusInk);
    // Together with the centring check this makes the run more than 10 long, so a lone letter at
    // the right place isn't enough.
    EXPECT_GT(radiusInk[0].second, 6) << runsText(radiusInk);
    // Diameter: the line across, arrows out at both ends.
    expectInkAlong({140, 170}, {180, 170}, "diameter line");
    EXPECT_TRUE(wordNear(QString::fromUtf8("⌀50.0"), {116, 174}, 2)) << wordsText();
    // Angular: the arc of radius 42.43 round 330,150 between the rays.
    for (const double a : {10.0, 30.0, 45.0, 60.0, 80.0}) {
        // The arrowheads of length 5 cover about 7 degrees at each end of this arc, so the angles
        // from 10 to 80 test the arc itself.
        const double r = std::hypot(30, 30), t = a * std::numbers::pi / 180;
        EXPECT_TRUE(inkAt({330 + r * std::cos(t), 150 + r * std::sin(t)})) << "angle arc at " << a;
    }
    // The text stands across the bisector at 45 degrees, so it reads along -45.
    EXPECT_EQ(rotatedTextNear({362.83, 182.83}, 12, -45), QString::fromUtf8("90°")) << wordsText();
    const auto angleInk = inkRunsAlong({362.83, 182.83}, -45, 12, 2.5);
    ASSERT_EQ(angleInk.size(), 1u) << runsText(angleInk);
    EXPECT_NEAR((angleInk[0].first + angleInk[0].second) / 2, 0, 1) << runsText(angleInk);
    EXPECT_GT(angleInk[0].second, 3) << runsText(angleInk);
}

TEST_F(PlottedAnnotations, LeaderAndMultileadersHaveArrowheadsLinesAndContent)
{
    expectArrow({250, 150}, -30, -20, 5, "LEADER");
    // Starts 7.2 from the tip, beyond the arrowhead of 5, so the ink belongs to the line.
    expectInkAlong({256, 154}, {280, 170}, "LEADER line");
    expectInkAlong({280, 170}, {300, 170}, "LEADER line");

    expectArrow({300, 110}, -20, -17.5, 5, "MULTILEADER (text)");
    expectInkAlong({305, 114.4}, {320, 127.5}, "multileader line");
    expectInkAlong({320, 127.5}, {328, 127.5}, "landing");
    const Word* text = wordNear(QStringLiteral("MLTEXT"), {340, 127.5}, 12);
    ASSERT_TRUE(text) << wordsText();
    // The text hangs from its top left corner, so its centre must lie to the right of and below
    // that point.
    EXPECT_GT(text->centre.x, 330) << "top left at 330,130";
    EXPECT_LT(text->centre.y, 130);

    expectArrow({40, 60}, -17, -20, 5, "MULTILEADER (block)");
    // _DOT arrowheads: a filled dot round the tip, where a triangle has none.
    for (const Pt tip : {Pt{340, 260}, Pt{400, 260}, Pt{100, 110}}) {
        EXPECT_TRUE(inkAt({tip.x, tip.y + 1.2})) << "dot above " << str(tip);
        EXPECT_TRUE(inkAt({tip.x, tip.y - 1.2})) << "dot below " << str(tip);
    }
    // Two sides of a square 10 wide around 70,80, the point where the block is inserted, so both
    // position and scale are tested.
    expectInkAlong({65, 75}, {75, 75}, "block MARK");
    expectInkAlong({75, 75}, {75, 85}, "block MARK");
}

TEST_F(PlottedAnnotations, TablesArcAndLargeRadiusDimensionsDrawTheirBlocks)
{
    expectInkAlong({120, 30}, {180, 30}, "table frame");
    expectInkAlong({120, 40}, {180, 40}, "table row line");
    expectInkAlong({180, 30}, {180, 50}, "table frame");
    // ezdxf's arc dimension block: its dimension arc has radius 40.
    for (const double a : {20.0, 45.0, 70.0}) {
        // The arc's centre is at 250,40. The three angles keep clear of 0 and 90 degrees.
        const double t = a * std::numbers::pi / 180;
        EXPECT_TRUE(inkAt({250 + 40 * std::cos(t), 40 + 40 * std::sin(t)})) << "arc dimension at " << a;
    }
    expectInkAlong({350, 30}, {400, 30}, "large-radius dimension");
}

} // namespace
