// Linetypes: the dash generator's cases, the LTYPE table and the entities'
// linetypes as the reader keeps them, what dashes cost a plot, and where the
// gaps of dashed lines land on the plotted page.

#include "drawingpainter.h"
#include "dxfreader.h"
#include "itemlinetype.h"
#include "linetype.h"
#include "pdfplot.h"
#include "pdfprobe.h"
#include "plotcost.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using cadplot::DashPattern;
using Dash = std::vector<QPointF>;

// A path's points with every point a vertex.
cadplot::DashPath pathOf(std::vector<QPointF> points)
{
    cadplot::DashPath path;
    path.points = std::move(points);
    for (quint32 i = 0; i < path.points.size(); ++i)
        path.vertices.push_back(i);
    return path;
}

std::vector<Dash> dashesOf(const cadplot::Dashes& dashes)
{
    std::vector<Dash> out;
    for (size_t d = 0; d < dashes.starts.size(); ++d) {
        const size_t end = d + 1 < dashes.starts.size() ? dashes.starts[d + 1] : dashes.points.size();
        out.emplace_back(dashes.points.begin() + dashes.starts[d], dashes.points.begin() + end);
    }
    return out;
}

std::string text(const std::vector<Dash>& dashes)
{
    std::string s;
    for (const Dash& dash : dashes) {
        s += "{";
        // Appended piece by piece: "(" + std::string&& trips a false -Wrestrict of GCC 12 at -O3.
        for (const QPointF& p : dash)
            s.append("(").append(std::to_string(p.x())).append(",").append(std::to_string(p.y())).append(")");
        s += "} ";
    }
    return s;
}

bool near(const std::vector<Dash>& a, const std::vector<Dash>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t k = 0; k < a[i].size(); ++k) {
            if (std::fabs(a[i][k].x() - b[i][k].x()) > 1e-9 || std::fabs(a[i][k].y() - b[i][k].y()) > 1e-9)
                return false;
        }
    }
    return true;
}

struct DashCase
{
    const char* name;
    std::vector<QPointF> points;
    bool runOn;
    std::vector<double> elements; // as the LTYPE table holds them
    double scale;
    std::vector<Dash> expected;   // empty: the path draws continuous
    cadplot::DashLimits limits = {};
};

TEST(DashGenerator, FitsThePatternToEachRunAsCadProgramsDo)
{
    const QPointF o(0, 0);
    const std::vector<DashCase> cases = {
        // 40 = 2 periods of 15 and 10 over: the end dashes are 5 + 5 long.
        {"dash and gap along a line", {o, {40, 0}}, false, {10, -5}, 1,
         {{{0, 0}, {10, 0}}, {{15, 0}, {25, 0}}, {{30, 0}, {40, 0}}}},
        {"the scale multiplies every element", {o, {40, 0}}, false, {20, -10}, 0.5,
         {{{0, 0}, {10, 0}}, {{15, 0}, {25, 0}}, {{30, 0}, {40, 0}}}},
        {"a pattern starting with a gap starts at its first dash", {o, {40, 0}}, false, {-5, 10}, 1,
         {{{0, 0}, {10, 0}}, {{15, 0}, {25, 0}}, {{30, 0}, {40, 0}}}},
        {"a pattern longer than the path draws it whole", {o, {10, 0}}, false, {10, -5}, 1, {{o, {10, 0}}}},
        // Runs of 20 and 12: each fitted on its own, the dashes at the
        // corner joined into one.
        {"across a vertex: the pattern restarts", {o, {20, 0}, {20, 12}}, false, {6, -4}, 1,
         {{{0, 0}, {3, 0}}, {{7, 0}, {13, 0}}, {{17, 0}, {20, 0}, {20, 4}}, {{20, 8}, {20, 12}}}},
        // One run of 32: 3 periods and 2 over.
        {"across a vertex with linetype generation: it runs on", {o, {20, 0}, {20, 12}}, true, {6, -4}, 1,
         {{{0, 0}, {4, 0}}, {{8, 0}, {14, 0}}, {{18, 0}, {20, 0}, {20, 4}}, {{20, 8}, {20, 12}}}},
        {"a run shorter than a period draws whole, joined to the next",
         {o, {5, 0}, {5, 20}}, false, {6, -4}, 1,
         {{{0, 0}, {5, 0}, {5, 3}}, {{5, 7}, {5, 13}}, {{5, 17}, {5, 20}}}},
        {"dots", {o, {20, 0}}, false, {0, -5}, 1, {{{0, 0}}, {{5, 0}}, {{10, 0}}, {{15, 0}}, {{20, 0}}}},
        {"dash and dot", {o, {30, 0}}, false, {10, -2, 0, -2}, 1,
         {{{0, 0}, {6, 0}}, {{8, 0}}, {{10, 0}, {20, 0}}, {{22, 0}}, {{24, 0}, {30, 0}}}},
        {"neighbours of one kind merge", {o, {40, 0}}, false, {4, 6, -2, -3}, 1,
         {{{0, 0}, {10, 0}}, {{15, 0}, {25, 0}}, {{30, 0}, {40, 0}}}},
        {"zero-length path", {{3, 3}, {3, 3}}, false, {10, -5}, 1, {}},
        {"one point", {{3, 3}}, false, {10, -5}, 1, {}},
        {"no gap: continuous", {o, {40, 0}}, false, {10, 5}, 1, {}},
        {"only gaps: continuous", {o, {40, 0}}, false, {-10}, 1, {}},
        {"no elements: continuous", {o, {40, 0}}, false, {}, 1, {}},
        {"scale 0: continuous", {o, {40, 0}}, false, {10, -5}, 0, {}},
        // 50,000 periods on one line: far past 10,000 dashes.
        {"a huge dash count draws continuous", {o, {1000, 0}}, false, {0.01, -0.01}, 1, {}},
        {"a period under the plot's resolution draws continuous", {o, {40, 0}}, false, {10, -5}, 1, {},
         cadplot::DashLimits{10'000, 8, 16}},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DashPattern pattern(c.elements, c.scale);
        const auto dashes = cadplot::dashPath(pathOf(c.points), c.runOn, pattern, c.limits);
        if (c.expected.empty()) {
            EXPECT_FALSE(dashes) << text(dashesOf(*dashes));
            continue;
        }
        ASSERT_TRUE(dashes);
        EXPECT_TRUE(near(dashesOf(*dashes), c.expected)) << text(dashesOf(*dashes));
    }
}

TEST(DashGenerator, PatternsAreNormalisedToDashGapPairs)
{
    const std::vector<double> centre = {40, -10, 10, -10};
    const DashPattern p(centre, 0.5);
    EXPECT_EQ(p.elements(), (std::vector<double>{20, 5, 5, 5}));
    EXPECT_DOUBLE_EQ(p.period(), 35);
    EXPECT_EQ(p.dashesPerPeriod(), 2u);
    // A dash ending the pattern leads into its first one.
    const std::vector<double> wrapped = {-2, 5, -1, 3};
    EXPECT_EQ(DashPattern(wrapped, 1).elements(), (std::vector<double>{5, 1, 3, 2}));
    const std::vector<double> endsWithDash = {5, -2, 3};
    EXPECT_EQ(DashPattern(endsWithDash, 1).elements(), (std::vector<double>{8, 2}));
}

TEST(DashGenerator, CountsAreWhatIsFittedAndTheLimitGrowsWithTheRuns)
{
    const std::vector<double> dashed = {10, -5};
    const DashPattern p(dashed, 1);
    EXPECT_EQ(cadplot::runDashes(14.9, p), 1u);
    EXPECT_EQ(cadplot::runDashes(15, p), 2u);
    EXPECT_EQ(cadplot::runDashes(200, p), 14u);
    EXPECT_EQ(cadplot::runDashes(1e300, p), std::numeric_limits<quint64>::max());
    EXPECT_EQ(cadplot::runDashes(200, DashPattern()), 1u);
    EXPECT_EQ(cadplot::mostDashes(1, {}), 10'008u);
    EXPECT_EQ(cadplot::mostDashes(1000, {}), 18'000u);

    // A polyline of 2,000 segments, each holding one period: 4,000 dashes
    // pass; a single path of as many periods does not.
    std::vector<QPointF> zigzag;
    for (int i = 0; i <= 2000; ++i)
        zigzag.emplace_back(16 * i, 0);
    const auto many = cadplot::dashPath(pathOf(zigzag), false, p);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->pieces, 4000u);
    EXPECT_FALSE(cadplot::dashPath(pathOf({{0, 0}, {15 * 20'000, 0}}), false, p));
}

// A geometry of one Polyline item: x y bulge per vertex, then the width.
struct OnePolyline
{
    dxf::Geometry g;
    OnePolyline(std::vector<double> xyb, quint8 flags)
    {
        xyb.push_back(0);
        for (const double v : xyb)
            g.numbers.push_back(v);
        dxf::Item it;
        it.flags = flags;
        it.count = quint32(g.numbers.size());
        g.items.push_back(it);
    }
    const dxf::Item& item() const { return g.items.front(); }
};

TEST(ItemPaths, BulgesAreFlattenedBetweenTheirVerticesAndMeasuredWhole)
{
    // A half circle of radius 10 below the chord 0,0-20,0, then a line up.
    const OnePolyline p({0, 0, 1, 20, 0, 0, 20, 10, 0}, 0);
    const cadplot::DashPath path = cadplot::itemPath(p.g, p.item(), 0.01);
    ASSERT_EQ(path.vertices.size(), 3u);
    EXPECT_EQ(path.vertices.front(), 0u);
    EXPECT_EQ(path.vertices.back(), path.points.size() - 1);
    EXPECT_GT(path.vertices[1], 20u) << "the arc's chords lie between the first two vertices";
    EXPECT_EQ(path.points[path.vertices[1]], QPointF(20, 0));
    double lowest = 0;
    for (const QPointF& q : path.points)
        lowest = std::min(lowest, q.y());
    EXPECT_NEAR(lowest, -10, 0.01);

    // Pi 10 and 10 long: with a period of 10, 3 periods and 1.
    const std::vector<double> dashed = {6, -4};
    const DashPattern pattern(dashed, 1);
    EXPECT_EQ(cadplot::ItemRuns(p.g, p.item()).dashes(pattern), 4u + 2);
    const auto dashes = cadplot::dashPath(path, false, pattern);
    ASSERT_TRUE(dashes);
    EXPECT_EQ(dashes->pieces, 6u);
    EXPECT_EQ(dashes->starts.size(), 5u) << "the dashes at the vertex are one";
}

TEST(ItemPaths, AClosedPolylineDashesItsClosingSegmentToo)
{
    const OnePolyline square({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, dxf::Closed);
    const std::vector<double> dashed = {6, -4};
    const DashPattern pattern(dashed, 1);
    EXPECT_EQ(cadplot::ItemRuns(square.g, square.item()).dashes(pattern), 8u);
    const auto dashes = cadplot::dashPath(cadplot::itemPath(square.g, square.item(), 0.01), false, pattern);
    ASSERT_TRUE(dashes);
    EXPECT_EQ(dashesOf(*dashes).back(), (Dash{{0, 3}, {0, 0}})) << "back to the first vertex";
    // With linetype generation: one run of 40.
    const OnePolyline generated({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, dxf::Closed | dxf::LinetypeGeneration);
    EXPECT_EQ(cadplot::ItemRuns(generated.g, generated.item()).dashes(pattern), 5u);
}

// ---------------------------------------------------------------------------

struct LinetypeDrawing : ::testing::Test
{
    static void SetUpTestSuite()
    {
        drawing = new DxfDrawing(readDxfFile(QStringLiteral(LINETYPE_FIXTURES "/linetypes.dxf")));
    }
    static void TearDownTestSuite() { delete drawing; }
    static const dxf::Geometry& g() { return *drawing->geometry; }
    // Model space items in file order: 7 lines, 2 polylines, the insert,
    // the circle, the POLYLINE.
    static const dxf::Item& model(int i) { return g().items[g().modelFirst + quint32(i)]; }
    static qint16 linetype(const QString& name)
    {
        for (size_t i = 0; i < g().linetypes.size(); ++i) {
            if (g().linetypes[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return qint16(i);
        }
        return dxf::kLtContinuous;
    }
    static const dxf::Layer& layer(const QString& name)
    {
        for (const dxf::Layer& l : g().layers) {
            if (l.name == name)
                return l;
        }
        throw std::runtime_error("no layer");
    }
    static inline DxfDrawing* drawing = nullptr;
};

TEST_F(LinetypeDrawing, TheLtypeTableAndLtscaleAreRead)
{
    EXPECT_DOUBLE_EQ(g().ltscale, 0.5); // $CELTSCALE 7 is not used
    const qint16 dashed = linetype(QStringLiteral("DASHED"));
    ASSERT_GE(dashed, 0);
    EXPECT_EQ(g().linetypes[size_t(dashed)].elements, (std::vector<double>{20, -10}));
    EXPECT_DOUBLE_EQ(g().linetypes[size_t(dashed)].length, 30);
    EXPECT_EQ(g().linetypes[size_t(linetype(QStringLiteral("CENTER")))].elements,
              (std::vector<double>{40, -10, 10, -10}));
    EXPECT_EQ(g().linetypes[size_t(linetype(QStringLiteral("DOT")))].elements, (std::vector<double>{0, -10}));
    // A complex element (text in the gap) keeps its length.
    EXPECT_EQ(g().linetypes[size_t(linetype(QStringLiteral("GAS")))].elements,
              (std::vector<double>{0.5, -0.2, -0.25}));
    ASSERT_GE(linetype(QStringLiteral("Continuous")), 0);
    EXPECT_TRUE(g().linetypes[size_t(linetype(QStringLiteral("Continuous")))].elements.empty());
    EXPECT_EQ(linetype(QStringLiteral("ByLayer")), dxf::kLtContinuous) << "not a linetype of its own";
    EXPECT_EQ(layer(QStringLiteral("HIDDEN_L")).linetype, linetype(QStringLiteral("HIDDEN")));
    EXPECT_EQ(layer(QStringLiteral("0")).linetype, linetype(QStringLiteral("Continuous")));
}

TEST_F(LinetypeDrawing, EntitiesKeepTheirLinetypeScaleAndGenerationFlag)
{
    EXPECT_EQ(model(0).linetype, linetype(QStringLiteral("DASHED")));
    EXPECT_DOUBLE_EQ(g().linetypeScales[model(0).linetypeScale], 1);
    EXPECT_EQ(model(3).linetype, linetype(QStringLiteral("DASHED")));
    EXPECT_DOUBLE_EQ(g().linetypeScales[model(3).linetypeScale], 2);
    EXPECT_EQ(model(4).linetype, dxf::kLtByLayer);
    // A name the table lacks has an entry without a pattern.
    ASSERT_GE(model(6).linetype, 0);
    EXPECT_EQ(g().linetypes[size_t(model(6).linetype)].name, QStringLiteral("NOSUCH"));
    EXPECT_TRUE(g().linetypes[size_t(model(6).linetype)].elements.empty());
    EXPECT_FALSE(model(7).flags & dxf::LinetypeGeneration);
    EXPECT_TRUE(model(8).flags & dxf::LinetypeGeneration);
    EXPECT_EQ(model(9).kind, dxf::Kind::Insert);
    EXPECT_EQ(model(9).linetype, linetype(QStringLiteral("DASHED")));
    EXPECT_EQ(model(11).kind, dxf::Kind::Polyline);
    EXPECT_TRUE(model(11).flags & dxf::LinetypeGeneration) << "POLYLINE flag 128";
    ASSERT_GE(model(9).ref, 0);
    EXPECT_EQ(g().blocks[size_t(model(9).ref)].name, QStringLiteral("BB"));
    EXPECT_EQ(g().items[g().blocks[size_t(model(9).ref)].first].linetype, dxf::kLtByBlock);
}

TEST_F(LinetypeDrawing, LinetypesResolveByLayerAndByBlock)
{
    const qint16 hidden = linetype(QStringLiteral("HIDDEN"));
    const qint16 dashed = linetype(QStringLiteral("DASHED"));
    EXPECT_EQ(cadplot::resolveLinetype(g(), model(4), model(4).layer, dxf::kLtContinuous), hidden);
    const dxf::Item& inBlock = g().items[g().blocks[size_t(model(9).ref)].first];
    EXPECT_EQ(cadplot::resolveLinetype(g(), inBlock, 0, dashed), dashed);
    EXPECT_EQ(cadplot::resolveLinetype(g(), inBlock, 0, dxf::kLtContinuous), dxf::kLtContinuous) << "model space";
    // By layer on layer 0 in a block: the layer of the block reference.
    dxf::Item byLayer = inBlock;
    byLayer.linetype = dxf::kLtByLayer;
    EXPECT_EQ(cadplot::resolveLinetype(g(), byLayer, model(4).layer, dashed), hidden);
    // $LTSCALE times the entity's scale.
    EXPECT_DOUBLE_EQ(cadplot::itemPattern(g(), model(0), dashed).period(), 15);
    EXPECT_DOUBLE_EQ(cadplot::itemPattern(g(), model(3), dashed).period(), 30);
}

// Painter's count with the caps at n: does the walk pass?
bool paintsWithin(const dxf::Geometry& geometry, quint64 primitives, QString* error)
{
    cadplot::PaintOptions options;
    options.caps.primitives = primitives;
    options.devicePerMm = 1;
    QImage image(420, 297, QImage::Format_RGB32);
    QPainter painter(&image);
    cadplot::DrawingPainter drawing(geometry, options);
    return drawing.paint(painter, QTransform(1, 0, 0, -1, 0, 297), error);
}

TEST_F(LinetypeDrawing, PlotCostCountsTheDashesAndThePainterHoldsToThem)
{
    QString error;
    const auto cost = cadplot::measurePlot(g(), {}, &error);
    ASSERT_TRUE(cost) << error.toStdString();
    // DASHED 14, CENTER 11, CONTINUOUS 1, scale 2 7, HIDDEN 21, DOT 41,
    // unknown 1, polylines 3 + 5 and 7, the circle 17, GAS 169 (80 units
    // of a 0.475 period); the block's line by block: as the densest
    // linetype a reference may give it, HIDDEN's 21.
    EXPECT_EQ(cost->primitives, 318u);
    // Painting, the block's line is DASHED: 14.
    EXPECT_TRUE(paintsWithin(g(), 311, &error)) << error.toStdString();
    EXPECT_FALSE(paintsWithin(g(), 310, &error));
    EXPECT_EQ(error, QStringLiteral("the drawing is too complex to plot: more than 310 primitives"));
}

// A drawing of n DASHED lines (20 dash, 10 gap) of length 200 at $LTSCALE,
// and a block of one by-block line inserted in a grid of cells x cells.
QByteArray dashedDrawing(double ltscale, int lines, int cells = 0)
{
    QByteArray d;
    const auto group = [&d](int code, const QByteArray& value) { d += QByteArray::number(code) + "\n" + value + "\n"; };
    group(0, "SECTION"), group(2, "HEADER"), group(9, "$LTSCALE"), group(40, QByteArray::number(ltscale, 'g', 17));
    group(0, "ENDSEC");
    group(0, "SECTION"), group(2, "TABLES"), group(0, "TABLE"), group(2, "LTYPE");
    group(0, "LTYPE"), group(2, "DASHED"), group(70, "0"), group(72, "65"), group(73, "2"), group(40, "30");
    group(49, "20"), group(49, "-10");
    group(0, "ENDTAB"), group(0, "ENDSEC");
    group(0, "SECTION"), group(2, "BLOCKS");
    group(0, "BLOCK"), group(8, "0"), group(2, "CELL"), group(70, "0"), group(10, "0"), group(20, "0");
    group(0, "LINE"), group(8, "0"), group(6, "BYBLOCK"), group(10, "0"), group(20, "0"), group(11, "200"), group(21, "0");
    group(0, "ENDBLK"), group(0, "ENDSEC");
    group(0, "SECTION"), group(2, "ENTITIES");
    for (int i = 0; i < lines; ++i) {
        group(0, "LINE"), group(8, "0"), group(6, "DASHED"), group(10, "10"), group(20, QByteArray::number(i % 280 + 10));
        group(11, "210"), group(21, QByteArray::number(i % 280 + 10));
    }
    if (cells > 0) {
        group(0, "INSERT"), group(8, "0"), group(6, "DASHED"), group(2, "CELL"), group(10, "0"), group(20, "0");
        group(70, QByteArray::number(cells)), group(71, QByteArray::number(cells)), group(44, "1"), group(45, "1");
    }
    group(0, "ENDSEC"), group(0, "EOF");
    return d;
}

TEST(LinetypeCost, AMisScaledDrawingPlotsContinuousAndCountsAsSuch)
{
    // 200 units of a 0.003 period: 66,666 dashes each, past the limit.
    const DxfDrawing tiny = readDxfData(dashedDrawing(0.0001, 1000), QStringLiteral("tiny.dxf"));
    QString error;
    const auto cost = cadplot::measurePlot(*tiny.geometry, {}, &error);
    ASSERT_TRUE(cost) << error.toStdString();
    EXPECT_EQ(cost->primitives, 1000u);
    EXPECT_TRUE(paintsWithin(*tiny.geometry, 1000, &error)) << error.toStdString();

    // A 0.03 period: 6,667 dashes pass the count, but the period is under
    // what a plot resolves, so the painter draws each line whole.
    const DxfDrawing fine = readDxfData(dashedDrawing(0.001, 1), QStringLiteral("fine.dxf"));
    const auto fineCost = cadplot::measurePlot(*fine.geometry, {}, &error);
    ASSERT_TRUE(fineCost);
    EXPECT_EQ(fineCost->primitives, 6667u);
    EXPECT_TRUE(paintsWithin(*fine.geometry, 1, &error)) << error.toStdString();
}

TEST(LinetypeCost, DashesMultiplyWithTheBlockReferencesThatDrawThem)
{
    // 40,000 cells of a 200-long line, dashed by block: 14 dashes each.
    const DxfDrawing grid = readDxfData(dashedDrawing(1, 0, 200), QStringLiteral("grid.dxf"));
    QString error;
    const auto cost = cadplot::measurePlot(*grid.geometry, {}, &error);
    ASSERT_TRUE(cost) << error.toStdString();
    EXPECT_EQ(cost->primitives, 40'000u * 7);
    // 1,000 x 1,000 cells pass the instance cap; their dashes do not.
    const DxfDrawing big = readDxfData(dashedDrawing(0.5, 0, 1000), QStringLiteral("big.dxf"));
    EXPECT_FALSE(cadplot::measurePlot(*big.geometry, {}, &error));
    EXPECT_EQ(error, QStringLiteral("the drawing is too complex to plot: 14000000 primitives, at most 5000000"));
}

// ---------------------------------------------------------------------------
// The plotted page, A3 at 1:1: a drawing unit is a millimetre of paper.

constexpr int kDpi = 300;
constexpr double kPxPerMm = kDpi / 25.4;
constexpr double kPenMm = 0.25; // the default lineweight: round caps eat half of it into each gap

struct InkRun
{
    double from = 0, to = 0; // drawing x
    double centre() const { return (from + to) / 2; }
    double length() const { return to - from; }
};

struct PlottedPage : LinetypeDrawing
{
    static void SetUpTestSuite()
    {
        LinetypeDrawing::SetUpTestSuite();
        cadplot::PlotInput input;
        input.geometry = drawing->geometry.get();
        std::copy(std::begin(drawing->limMin), std::end(drawing->limMin), input.limMin);
        std::copy(std::begin(drawing->limMax), std::end(drawing->limMax), input.limMax);
        input.paper = QPageSize(QPageSize::A3);
        input.setup.fit = false; // 1 mm = 1 unit, centred: the limits fill the sheet
        input.setup.useStyles = false;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("linetypes.pdf"));
        QFile file(pdf);
        QString error;
        if (!file.open(QIODevice::WriteOnly) || !cadplot::writePdf(input, &file, &error))
            throw std::runtime_error(error.toStdString());
        file.close();
        page = new QImage(pdfprobe::raster(pdf, kDpi));
    }
    static void TearDownTestSuite()
    {
        delete page;
        LinetypeDrawing::TearDownTestSuite();
    }

    // Ink a few pixels either side of drawing point x, y.
    static bool inkAt(double x, double y)
    {
        const int px = int(std::lround(x * kPxPerMm)), py = int(std::lround((297 - y) * kPxPerMm));
        for (int dy = -2; dy <= 2; ++dy) {
            const int row = py + dy;
            if (row >= 0 && row < page->height() && px >= 0 && px < page->width() && qGray(page->pixel(px, row)) < 160)
                return true;
        }
        return false;
    }

    // The inked runs along the row at y, from x 10 to 230, in drawing units.
    static std::vector<InkRun> inkAlong(double y)
    {
        std::vector<InkRun> runs;
        const int first = int(10 * kPxPerMm), last = int(230 * kPxPerMm);
        bool in = false;
        for (int px = first; px <= last; ++px) {
            const bool ink = inkAt(px / kPxPerMm, y);
            if (ink && !in)
                runs.push_back({px / kPxPerMm, 0});
            if (!ink && in)
                runs.back().to = px / kPxPerMm;
            in = ink;
        }
        if (in)
            runs.back().to = last / kPxPerMm;
        return runs;
    }

    static std::vector<InkRun> gapsAlong(double y)
    {
        const std::vector<InkRun> ink = inkAlong(y);
        std::vector<InkRun> gaps;
        for (size_t i = 1; i < ink.size(); ++i)
            gaps.push_back({ink[i - 1].to, ink[i].from});
        return gaps;
    }

    // Gaps centred where expected (within two pixels), each as wide as the
    // pattern's gap less the pen.
    static void expectGaps(double y, const std::vector<double>& centres, double gapMm)
    {
        SCOPED_TRACE("the line at y " + std::to_string(y));
        const std::vector<InkRun> gaps = gapsAlong(y);
        ASSERT_EQ(gaps.size(), centres.size());
        for (size_t i = 0; i < gaps.size(); ++i) {
            SCOPED_TRACE("gap " + std::to_string(i));
            EXPECT_NEAR(gaps[i].centre(), centres[i], 2 / kPxPerMm);
            EXPECT_NEAR(gaps[i].length(), gapMm - kPenMm, 2.5 / kPxPerMm);
        }
        const std::vector<InkRun> ink = inkAlong(y);
        EXPECT_NEAR(ink.front().from, 20 - kPenMm / 2, 2 / kPxPerMm) << "starts with a dash";
        EXPECT_NEAR(ink.back().to, y >= 180 && y <= 200 ? 120 + kPenMm / 2 : 220 + kPenMm / 2, 2 / kPxPerMm)
            << "ends with a dash";
    }

    static std::vector<double> every(double first, double step, int count)
    {
        std::vector<double> v;
        for (int i = 0; i < count; ++i)
            v.push_back(first + step * i);
        return v;
    }

    static inline QImage* page = nullptr;
};

TEST_F(PlottedPage, ContinuousLinesHaveNoGaps)
{
    for (const double y : {240.0, 100.0}) { // CONTINUOUS, a name the table lacks
        const std::vector<InkRun> ink = inkAlong(y);
        ASSERT_EQ(ink.size(), 1u) << "y " << y;
        EXPECT_NEAR(ink[0].from, 20 - kPenMm / 2, 2 / kPxPerMm);
        EXPECT_NEAR(ink[0].to, 220 + kPenMm / 2, 2 / kPxPerMm);
    }
}

TEST_F(PlottedPage, DashedLineHasItsGapsAtThePatternsPeriod)
{
    // 10 dash, 5 gap ($LTSCALE 0.5 of 20, 10): 13 periods in 200, the end
    // dashes 5 + 2.5 long, so the gaps are centred at 20 + 10 + 15k.
    expectGaps(280, every(30, 15, 13), 5);
}

TEST_F(PlottedPage, CenterLineAlternatesLongAndShortDashes)
{
    // 20, 5, 5, 5: 5 periods of 35 in 200, end dashes 10 + 12.5.
    std::vector<double> centres;
    for (int k = 0; k < 5; ++k)
        centres.insert(centres.end(), {45.0 + 35 * k, 55.0 + 35 * k});
    expectGaps(260, centres, 5);
}

TEST_F(PlottedPage, EntityScaleAndLtscaleMultiply)
{
    expectGaps(220, every(45, 30, 6), 10); // 0.5 x 2: 20 dash, 10 gap
}

TEST_F(PlottedPage, PolylinePatternRestartsAtVerticesWithoutLinetypeGeneration)
{
    // Runs of 37 (from x 20) and 63 (from x 57), each fitted on its own.
    expectGaps(200, {31, 46, 66, 81, 96, 111}, 5);
}

TEST_F(PlottedPage, PolylinePatternRunsOnWithLinetypeGeneration)
{
    expectGaps(180, every(32.5, 15, 6), 5); // one run of 100
}

TEST_F(PlottedPage, ByLayerAndByBlockTakeTheirLinetypes)
{
    expectGaps(160, every(25, 10, 20), 5); // HIDDEN of layer HIDDEN_L: 5, 5
    expectGaps(140, every(30, 15, 13), 5); // DASHED of the block reference
}

TEST_F(PlottedPage, DotsArePlottedAsDots)
{
    const std::vector<InkRun> ink = inkAlong(120);
    ASSERT_EQ(ink.size(), 41u);
    for (size_t i = 0; i < ink.size(); ++i) {
        EXPECT_NEAR(ink[i].centre(), 20 + 5.0 * i, 2 / kPxPerMm) << "dot " << i;
        EXPECT_LT(ink[i].length(), 0.6) << "dot " << i;
    }
}

TEST_F(PlottedPage, CircleIsDashedAlongItsPath)
{
    // 2 pi 40 = 251.3: 16 periods of 15; the dashes at angle 0 meet.
    constexpr double r = 40, cx = 320, cy = 150;
    const int steps = 4000;
    std::vector<bool> ink;
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        ink.push_back(inkAt(cx + r * std::cos(t), cy + r * std::sin(t)));
    }
    int gaps = 0;
    for (int i = 0; i < steps; ++i)
        gaps += ink[size_t(i)] && !ink[size_t((i + 1) % steps)] ? 1 : 0;
    EXPECT_EQ(gaps, 16);
    EXPECT_TRUE(ink[0]) << "a dash at the start";
}

} // namespace
