// Numbers a page cannot hold: entities and transforms far past the paper
// (a line to 1e18 at 1:1, a circle of radius 1e20, a block scaled 1e300, an
// MTEXT gutter of 1e300, a dimension at ±1e300, viewports without a usable
// view) must give a well-formed PDF on which what follows is still drawn,
// or a failure with its reason; never a page a viewer gives up on.
// The same drawings measure their extents by one rule for every entity.

#include "dxfreader.h"
#include "pdfcheck.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <random>
#include <utility>

namespace {

using Groups = std::initializer_list<std::pair<int, const char*>>;

// Turns each pair into the two lines a DXF group takes: the code padded to at least three
// characters, then the value. {8, "0"} becomes "  8" and "0"; a code such as 370 needs no padding.
// Values are strings copied as they stand, so a number like 1e300 reaches the reader exactly as
// the test spells it, with no formatting of a double in between.
QByteArray groups(Groups list)
{
    QByteArray r;
    for (const auto& [code, value] : list)
        r += QByteArray::number(code).rightJustified(3, ' ') + '\n' + value + '\n';
    return r;
}

// A drawing of A3 limits, the given blocks and entities, and after them an
// ordinary red line 1 mm wide from (20, 20) to (400, 277): in model space, or
// in paper space when the entities are a layout's.
QByteArray drawing(const QByteArray& blocks, const QByteArray& entities, bool paper)
{
    // The limits have the size of the A3 sheet that inputFor asks for, 420 x 297, so at 1:1 one
    // drawing unit is one millimetre on paper and the tests can look for the red line at its own
    // coordinates. Paper space gets the same limits for the layout cases.
    QByteArray r = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$LIMMIN"}, {10, "0"},
                           {20, "0"}, {9, "$LIMMAX"}, {10, "420"}, {20, "297"}, {9, "$PLIMMIN"}, {10, "0"}, {20, "0"},
                           {9, "$PLIMMAX"}, {10, "420"}, {20, "297"}, {0, "ENDSEC"}});
    // The section is written even when no blocks are given; the empty array just leaves nothing
    // between its start and its end.
    r += groups({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + groups({{0, "ENDSEC"}});
    r += groups({{0, "SECTION"}, {2, "ENTITIES"}}) + entities;
    // It has to come last: a number that spoils the page's content while an earlier entity is
    // drawn then shows as a missing or misplaced line. Group 67 puts it in the space being
    // plotted, and 370 counts hundredths of a millimetre, so 100 is the 1 mm width.
    r += groups({{0, "LINE"}, {8, "0"}, {67, paper ? "1" : "0"}, {62, "1"}, {370, "100"}, {10, "20"}, {20, "20"},
                 {11, "400"}, {21, "277"}});
    return r + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

// One row of the table in cases(). It stays an aggregate with defaults at the end, so a row that
// plots model space and leaves nothing out can stop after its entities.
struct Case
{
    const char* name;
    QByteArray blocks;
    QByteArray entities;
    bool layout = false;            // plotted through its (only) layout
    // Null means that the list of things left out must be empty. With a name set, the plot must
    // succeed and list that name; a failure with a reason is not accepted for such a row.
    const char* leftOut = nullptr; // what the plot must name as not drawn
};

// The block's line runs from (0, 0) to (1, 1), so the scale of an INSERT is also the size of what
// it draws: at 1e10 the line ends 1e10 units away from the insertion point in x and in y.
const QByteArray kBlock = groups({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "LINE"},
                                  {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "ENDBLK"}, {8, "0"}});

// A square viewport in paper space, centred at (210, 148), about the middle of the sheet. Its
// scale is size over view height: 100 over 1e-300 asks for 1e302. The id is 2 because DXF keeps 1
// for the paper space view itself.
QByteArray viewport(const char* size, const char* viewHeight)
{
    return groups({{0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, "210"}, {20, "148"}, {40, size}, {41, size},
                   {68, "1"}, {69, "2"}, {12, "0"}, {22, "0"}, {45, viewHeight}});
}

// Rows come in contrasting pairs where a limit matters. An INSERT scaled 1e300 must be named as
// left out, one scaled 1e10 must not. A viewport of size 1e20 on a view 297 high has a scale of
// about 3e17 and is named; with a view of 1e20 the scale is 1, and nothing may be named although
// both numbers are huge. No entity here asks for colour 1, so red pixels stand for the line that
// drawing() adds.
std::vector<Case> cases()
{
    return {
        {"LineTo1e18", {}, groups({{0, "LINE"}, {8, "0"}, {10, "210"}, {20, "148"}, {11, "1e18"}, {21, "148"}})},
        {"LineBetweenHugeEnds", {},
         groups({{0, "LINE"}, {8, "0"}, {10, "-1e300"}, {20, "-1e300"}, {11, "1e300"}, {21, "1e300"}})},
        {"CircleOfRadius1e20", {}, groups({{0, "CIRCLE"}, {8, "0"}, {10, "210"}, {20, "148"}, {40, "1e20"}})},
        {"CircleOfRadius1e20ThroughThePage", {},
         groups({{0, "CIRCLE"}, {8, "0"}, {10, "210"}, {20, "-1e20"}, {40, "1e20"}})},
        {"ArcOfRadius1e300", {},
         groups({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1e300"}, {50, "0"}, {51, "270"}})},
        {"EllipseWithAxis1e20", {},
         groups({{0, "ELLIPSE"}, {8, "0"}, {10, "210"}, {20, "148"}, {11, "1e20"}, {21, "0"}, {40, "0.5"},
                 {41, "0"}, {42, "6.283185307179586"}})},
        {"InsertScaled1e300", kBlock,
         groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "210"}, {20, "148"}, {41, "1e300"}, {42, "1e300"}}),
         false, "INSERT (degenerate scale or placement)"},
        {"InsertScaled1e10", kBlock,
         groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "210"}, {20, "148"}, {41, "1e10"}, {42, "1e10"}})},
        {"MTextWithAGutterOf1e300", {},
         groups({{0, "MTEXT"}, {8, "0"}, {10, "50"}, {20, "250"}, {40, "5"}, {41, "50"}, {71, "1"},
                 {1, "ONE\\NTWO"}, {101, "Embedded Object"}, {70, "1"}, {71, "1"}, {72, "2"}, {44, "50"},
                 {45, "1e300"}, {41, "5"}})},
        {"TextOfHeight1e20", {},
         groups({{0, "TEXT"}, {8, "0"}, {10, "210"}, {20, "148"}, {40, "1e20"}, {1, "HUGE"}})},
        {"TextAt1e18", {}, groups({{0, "TEXT"}, {8, "0"}, {10, "1e18"}, {20, "148"}, {40, "5"}, {1, "FAR"}})},
        {"TextOfHeight1eMinus300", {},
         groups({{0, "TEXT"}, {8, "0"}, {10, "210"}, {20, "148"}, {40, "1e-300"}, {1, "TINY"}})},
        {"DimensionAtPlusMinus1e300", {},
         groups({{0, "DIMENSION"}, {8, "0"}, {100, "AcDbDimension"}, {10, "0"}, {20, "1e300"}, {11, "0"},
                 {21, "-1e300"}, {70, "0"}, {100, "AcDbAlignedDimension"}, {13, "-1e300"}, {23, "0"},
                 {14, "1e300"}, {24, "0"}, {100, "AcDbRotatedDimension"}})},
        {"SolidWithACornerAt1e18", {},
         groups({{0, "SOLID"}, {8, "0"}, {10, "210"}, {20, "148"}, {11, "1e18"}, {21, "148"}, {12, "210"},
                 {22, "200"}, {13, "1e18"}, {23, "1e18"}})},
        {"GradientHatchWithACornerAt1e18", {},
         groups({{0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"},
                 {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}, {92, "2"}, {72, "0"}, {73, "1"}, {93, "3"},
                 {10, "210"}, {20, "148"}, {10, "1e18"}, {20, "148"}, {10, "210"}, {20, "1e18"}, {97, "0"},
                 {75, "0"}, {76, "1"}, {98, "0"}, {450, "1"}, {451, "0"}, {452, "0"}, {453, "2"}, {460, "0"},
                 {461, "0"}, {462, "1"}, {463, "0"}, {63, "5"}, {421, "255"}, {463, "1"}, {63, "2"},
                 {421, "16776960"}, {470, "LINEAR"}})},
        {"PolylineOfWidth1e10WithABulgeTo1e18", {},
         groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "0"}, {43, "1e10"}, {10, "210"}, {20, "148"},
                 {42, "0.5"}, {10, "1e18"}, {20, "148"}, {10, "1e18"}, {20, "1e18"}})},
        {"PointAt1e18", {}, groups({{0, "POINT"}, {8, "0"}, {10, "1e18"}, {20, "1e18"}})},
        {"XlineThrough1e18", {},
         groups({{0, "XLINE"}, {8, "0"}, {10, "1e18"}, {20, "148"}, {11, "-1"}, {21, "1e-9"}})},
        {"ViewportOfSize1e20", {}, viewport("1e20", "297"), true, "VIEWPORT (degenerate view)"},
        {"ViewportOfViewHeight1eMinus300", {}, viewport("100", "1e-300"), true, "VIEWPORT (degenerate view)"},
        {"ViewportOfSizeAndView1e20", {}, viewport("1e20", "1e20"), true},
    };
}

// GoogleTest finds this overload by the argument's type when it prints a parameter. Without it the
// output would be a dump of the struct's bytes, pointers included.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; it only ties the Case parameter to the tests below, which each build
// their drawing afresh.
class PageBounds : public testing::TestWithParam<Case>
{
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite. That is why the table writes 1eMinus300 and not 1e-300.
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The result borrows the geometry through a raw pointer, so the drawing must outlive the input;
// the limits are copied. Line weights are on so that the red line gets its 1 mm, and styles are
// off so that no plot style table changes its colour.
cadplot::PlotInput inputFor(const DxfDrawing& d, bool layout)
{
    cadplot::PlotInput input;
    input.geometry = d.geometry.get();
    std::copy(std::begin(d.limMin), std::end(d.limMin), input.limMin);
    std::copy(std::begin(d.limMax), std::end(d.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A3);
    input.setup.fit = false; // 1:1
    input.setup.lineweights = true;
    input.setup.useStyles = false;
    // Layouts are counted from 0, and -1 stands for model space.
    input.layout = layout ? 0 : -1;
    return input;
}

// The plot's bytes as page.pdf in dir, for the tools that read a file.
bool writePage(const QTemporaryDir& dir, const QByteArray& pdf, QString* path)
{
    *path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(*path);
    // Comparing the count with the size turns a short write into a failure. The file closes when
    // the function returns, which flushes it before a tool opens the path; the directory belongs
    // to the caller and must live as long as the path is used.
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

TEST_P(PageBounds, APlotIsAWellFormedPageWithTheRestDrawnOrAFailureWithItsReason)
{
    const Case& c = GetParam();
    const DxfDrawing d = readDxfData(drawing(c.blocks, c.entities, c.layout), QStringLiteral("huge.dxf"));
    ASSERT_TRUE(d.geometry);
    // inputFor picks layout 0, so the drawing must have exactly one for the plot to be of the
    // entities under test.
    if (c.layout) {
        ASSERT_EQ(d.geometry->layouts.size(), 1u);
    }
    QByteArray pdf;
    QBuffer buffer(&pdf);
    QString error;
    cadplot::LeftOut leftOut;
    const bool ok = cadplot::writePdf(inputFor(d, c.layout), &buffer, &error, &leftOut);
    // Refusing to plot is a valid outcome as long as there is a reason, unless the row names
    // something to be left out. There is no page to look at then, so the test ends here.
    if (!ok) {
        EXPECT_FALSE(error.isEmpty()) << "a failed plot says why";
        EXPECT_EQ(c.leftOut, nullptr) << "expected a plot that leaves out " << c.leftOut << ", got: "
                                      << error.toStdString();
        return;
    }
    QTemporaryDir dir;
    QString path;
    ASSERT_TRUE(writePage(dir, pdf, &path));
    const pdfcheck::Verdict verdict = pdfcheck::check(path);
    EXPECT_TRUE(verdict.clean) << verdict.output.toStdString();

    // The red line drawn after the huge entity is on the page, whole.
    constexpr int kDpi = 50;
    // At 50 dpi a millimetre is about 2 pixels, so the 2 mm allowed below is about 4 pixels.
    const QImage page = pdfprobe::raster(path, kDpi);
    ASSERT_FALSE(page.isNull());
    const QRectF red = pdfprobe::boxMm(page, kDpi, pdfprobe::red);
    EXPECT_NEAR(red.left(), 20, 2);
    EXPECT_NEAR(red.right(), 400, 2);
    // The drawing measures y up from the bottom edge and the image down from the top, so the end
    // at y 277 lies 20 mm below the top and the one at y 20 lies 277 mm below it.
    EXPECT_NEAR(red.top(), 297 - 277, 2);
    EXPECT_NEAR(red.bottom(), 297 - 20, 2);
    // The box alone would also fit two specks at the line's ends. The line spans 380 mm, about 748
    // pixel columns at 50 dpi, so 700 asks for nearly one red pixel per column.
    EXPECT_GT(pdfprobe::count(page, pdfprobe::red), 700) << "a line about 470 mm long, 2 pixels wide";

    // The names are the keys of leftOut. In the other branch begin() is read only when the
    // expectation fails, which means that the list has an entry to show.
    if (c.leftOut)
        EXPECT_EQ(leftOut.count(QString::fromLatin1(c.leftOut)), 1u) << "named as not drawn";
    else
        EXPECT_TRUE(leftOut.empty()) << leftOut.begin()->first.toStdString();
}

// Both tests of PageBounds get these cases, the preview test further down too: GoogleTest joins
// tests and parameters when the program starts, not in the order of the source.
INSTANTIATE_TEST_SUITE_P(Cases, PageBounds, testing::ValuesIn(cases()), caseName);

// A preview draws the same page as pixels: the same drawings give it too.
TEST_P(PageBounds, APreviewOfTheSameDrawingShowsTheRest)
{
    const Case& c = GetParam();
    const DxfDrawing d = readDxfData(drawing(c.blocks, c.entities, c.layout), QStringLiteral("huge.dxf"));
    QByteArray png;
    QString error;
    // 840 x 594 is 2 pixels per millimetre of A3, so the red line spans 760 columns and the same
    // count of 700 serves as for the PDF.
    if (!cadplot::writePng(inputFor(d, c.layout), QSize(840, 594), &png, &error)) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    // Data that cannot be decoded gives a null image, which stays null through the conversion, so
    // the check below covers that as well.
    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(pdfprobe::count(image, pdfprobe::red), 700);
}

// Entities and viewports whose numbers are drawn from the far ends of the
// doubles, in every mix: a seeded sequence, the same each run.
class FarNumbers
{
public:
    explicit FarNumbers(unsigned seed) : m_random(seed) {}

    QByteArray entity()
    {
        // pick(9) gives 0 to 8, and 8 falls to the default, the MTEXT. A new kind of entity needs
        // a higher count here as well as its own case. The INSERT refers to block B, so the
        // drawing must be built with kBlock.
        switch (pick(9)) {
        case 0: return groups({{0, "LINE"}, {8, "0"}, {10, n()}, {20, n()}, {11, n()}, {21, n()}});
        case 1: return groups({{0, "CIRCLE"}, {8, "0"}, {10, n()}, {20, n()}, {40, n()}});
        case 2: return groups({{0, "ARC"}, {8, "0"}, {10, n()}, {20, n()}, {40, n()}, {50, n()}, {51, n()}});
        case 3:
            return groups({{0, "ELLIPSE"}, {8, "0"}, {10, n()}, {20, n()}, {11, n()}, {21, n()}, {40, n()},
                           {41, n()}, {42, n()}});
        case 4: return groups({{0, "TEXT"}, {8, "0"}, {10, n()}, {20, n()}, {40, n()}, {41, n()}, {50, n()}, {1, "T"}});
        case 5:
            return groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}, {43, n()}, {10, n()}, {20, n()},
                           {42, n()}, {10, n()}, {20, n()}, {10, n()}, {20, n()}});
        case 6:
            return groups({{0, "SOLID"}, {8, "0"}, {10, n()}, {20, n()}, {11, n()}, {21, n()}, {12, n()}, {22, n()},
                           {13, n()}, {23, n()}});
        case 7:
            return groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, n()}, {20, n()}, {41, n()}, {42, n()},
                           {50, n()}});
        default:
            return groups({{0, "MTEXT"}, {8, "0"}, {10, n()}, {20, n()}, {40, n()}, {41, n()}, {1, "A\\NB"},
                           {101, "Embedded Object"}, {70, "1"}, {71, "1"}, {72, "2"}, {44, n()}, {45, n()},
                           {41, n()}});
        }
    }

    // Centre, size, view centre, view height and twist are all far numbers here, so many of these
    // have no usable view. Group 67 is fixed, which keeps them in paper space.
    QByteArray viewport()
    {
        return groups({{0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, n()}, {20, n()}, {40, n()}, {41, n()}, {68, "1"},
                       {69, "2"}, {12, n()}, {22, n()}, {45, n()}, {51, n()}});
    }

private:
    // Both bounds of the distribution are included, hence count - 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    const char* n()
    {
        // Ordinary page numbers are mixed in so that some fields stay plausible beside an extreme
        // one. The extremes break arithmetic in different ways: 1e300 squared overflows, 1e-300
        // squared becomes 0, and 1.7e308 overflows when merely doubled. The strings are static, so
        // the pointers stay valid while groups() reads them.
        static const char* const values[] = {"0", "1", "-1", "210", "148", "1e-300", "-1e-300", "1e5", "-1e5",
                                             "4.3e9", "1e10", "-1e10", "1e18", "-1e18", "1e150", "-1e150", "1e300",
                                             "-1e300", "1.7e308", "-1.7e308", "0.5", "360"};
        return values[pick(int(std::size(values)))];
    }

    // Every pick advances this one generator, so adding a value or a field changes all the
    // drawings that follow. The standard fixes the engine's sequence but not how the distribution
    // maps it, so another standard library may give other mixes for the same seed.
    std::mt19937 m_random;
};

TEST(PageBoundsMixed, EveryMixOfFarNumbersGivesAWellFormedPageWithTheRestDrawn)
{
    FarNumbers far(25);
    for (int d = 0; d < 120; ++d) {
        QByteArray entities;
        for (int e = 0; e < 6; ++e)
            entities += far.entity();
        entities += far.viewport() + far.viewport();
        // Puts the whole entity text into a failure's message, so a bad mix can be tried by itself
        // without replaying the sequence up to it.
        SCOPED_TRACE(entities.toStdString());
        const DxfDrawing drawn = readDxfData(drawing(kBlock, entities, false), QStringLiteral("mixed.dxf"));
        for (const int plot : {0, 1, 2}) {
            // Plot 0 is the limits at 1:1, plot 1 the extents fitted to the sheet, and plot 2 the
            // first layout, skipped when the drawing has none.
            const bool extents = plot == 1, layout = plot == 2 && !drawn.geometry->layouts.empty();
            if (plot == 2 && !layout)
                continue;
            cadplot::PlotInput input = inputFor(drawn, layout);
            input.setup.extents = extents;
            input.setup.fit = extents;
            QByteArray pdf;
            QBuffer buffer(&pdf);
            QString error;
            if (!cadplot::writePdf(input, &buffer, &error)) {
                EXPECT_FALSE(error.isEmpty());
                continue;
            }
            QTemporaryDir dir;
            QString path;
            ASSERT_TRUE(writePage(dir, pdf, &path));
            const pdfcheck::Verdict verdict = pdfcheck::check(path);
            ASSERT_TRUE(verdict.clean) << verdict.output.toStdString();
            // The other plots can't promise the line: fitted to extents of 1e300 it shrinks to
            // nothing, and a layout shows model space only through viewports whose views are
            // random.
            if (plot == 0) { // at 1:1 on the limits the red line is where it was drawn
                const QImage page = pdfprobe::raster(path, 50);
                ASSERT_GT(pdfprobe::count(page, pdfprobe::red), 700);
            }
        }
    }
}

// The index runs min x, min y, max x, max y. drawing() adds the red line, whose own box of 20 to
// 400 by 20 to 277 counts too, so an expected value must lie outside that.
double extentAt(const QByteArray& entities, int index)
{
    const DxfDrawing d = readDxfData(drawing({}, entities, false), QStringLiteral("far.dxf"));
    QString error;
    const std::optional<cadplot::Box> box = cadplot::drawnExtents(inputFor(d, false), &error);
    // No box and an empty box both count as failures. The 0 returned afterwards matches none of
    // the values the callers expect.
    if (!box || box->empty) {
        ADD_FAILURE() << error.toStdString();
        return 0;
    }
    return index < 2 ? box->min[index] : box->max[index - 2];
}

// One rule for every entity: a finite coordinate counts however large.
TEST(Extents, EveryEntityCountsItsFiniteNumbersHoweverLarge)
{
    EXPECT_DOUBLE_EQ(extentAt(groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1e150"}, {21, "5"}}), 2),
                     1e150);
    EXPECT_DOUBLE_EQ(extentAt(groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1e300"}, {21, "5"}}), 2),
                     1e300);
    EXPECT_DOUBLE_EQ(extentAt(groups({{0, "LINE"}, {8, "0"}, {10, "-1e200"}, {20, "0"}, {11, "5"}, {21, "5"}}), 0),
                     -1e200);
    // At 1e300 neighbouring doubles are far more than 1 apart, so the radius vanishes in the sum.
    // Dividing by 1e300 makes the tolerance relative.
    EXPECT_NEAR(extentAt(groups({{0, "CIRCLE"}, {8, "0"}, {10, "1e300"}, {20, "0"}, {40, "1"}}), 2) / 1e300, 1,
                1e-12);
    EXPECT_DOUBLE_EQ(extentAt(groups({{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "1e200"}}), 3), 1e200);
    EXPECT_DOUBLE_EQ(extentAt(groups({{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1e250"}, {21, "0"},
                                      {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}}),
                              2),
                     1e250);
    EXPECT_DOUBLE_EQ(extentAt(groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"},
                                      {10, "0"}, {20, "-1e140"}}),
                              1),
                     -1e140);
}

// Past the caps, the extents say why they are unknown in their own words.
TEST(Extents, ADrawingPastTheCapsIsTooComplexToMeasure)
{
    QByteArray lines;
    for (int i = 0; i < 10; ++i)
        lines += groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"}});
    const DxfDrawing d = readDxfData(drawing({}, lines, false), QStringLiteral("many.dxf"));
    cadplot::PlotInput input = inputFor(d, false);
    // Ten lines and the red one make eleven, well past a cap of 5.
    input.caps.primitives = 5;
    QString error;
    EXPECT_FALSE(cadplot::drawnExtents(input, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("too complex to measure: "))) << error.toStdString();
    // The reason has to quote the cap that was set, not just say that there was one.
    EXPECT_TRUE(error.contains(QStringLiteral("at most 5"))) << error.toStdString();
}

// A model space plot draws no paper space, so it cannot leave any out.
TEST(NotDrawn, PaperSpaceEntitiesAreNoPartOfModelSpacesList)
{
    // One viewport has no size and the other no view height, so neither has a usable view. The two
    // solids differ only in group 67, which decides the list each one belongs to.
    const QByteArray entities = viewport("0", "297") + viewport("100", "0")
                                + groups({{0, "3DSOLID"}, {8, "0"}, {67, "1"}})
                                + groups({{0, "3DSOLID"}, {8, "0"}});
    const DxfDrawing d = readDxfData(drawing({}, entities, false), QStringLiteral("paper.dxf"));
    ASSERT_TRUE(d.geometry);
    // Both lists are filled while the drawing is read, so no plot is needed to check them.
    const auto& model = d.geometry->unknownTypes;
    const auto& paper = d.geometry->paperUnknownTypes;
    EXPECT_EQ(model.count(QStringLiteral("VIEWPORT")), 0u);
    EXPECT_EQ(model.count(QStringLiteral("3DSOLID")), 1u);
    EXPECT_EQ(model.at(QStringLiteral("3DSOLID")), 1) << "the model space one only";
    // An ASSERT, because the next line looks the key up with at() and needs it to be there.
    ASSERT_EQ(paper.count(QStringLiteral("VIEWPORT")), 1u);
    EXPECT_EQ(paper.at(QStringLiteral("VIEWPORT")), 2);
    EXPECT_EQ(paper.count(QStringLiteral("3DSOLID")), 1u);
}

} // namespace
