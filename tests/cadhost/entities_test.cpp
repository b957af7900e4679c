// Construction lines, polylines with widths, meshes, helices, images,
// wipeouts and multilines: the geometry the reader keeps for them, and
// where their ink lands on the plotted page. The drawings come from
// make_entity_fixtures.py.

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

using dxf::Item;
using dxf::Kind;
using Segment = std::array<double, 4>;

// ENTITY_FIXTURES must be a string literal, because it is joined to the "/" at compile time.
QString fixture(const char* name)
{
    return QStringLiteral(ENTITY_FIXTURES "/") + QLatin1String(name);
}

// Looks only at the model space range, modelFirst up to modelFirst + modelCount, and keeps the
// order of g.items, which some tests index by. The pointers lead into g.items, so the drawing must
// outlive the result.
std::vector<const Item*> modelItems(const dxf::Geometry& g, std::function<bool(const Item&)> test)
{
    std::vector<const Item*> found;
    for (quint32 i = g.modelFirst; i < g.modelFirst + g.modelCount; ++i) {
        if (test(g.items[i]))
            found.push_back(&g.items[i]);
    }
    return found;
}

// The fixtures give their entities different colours, so kind and colour together pick out one
// entity's items.
std::vector<const Item*> modelItems(const dxf::Geometry& g, Kind kind, qint32 color)
{
    return modelItems(g, [&](const Item& it) { return it.kind == kind && it.color == color; });
}

// A polyline item's straight segments (x y bulge per vertex, then its width).
std::vector<Segment> segmentsOfPolyline(const dxf::Geometry& g, const Item& it)
{
    const double* n = g.at(it);
    // Three numbers per vertex and one width at the end: a count of 7 means 2 vertices. The item
    // must have at least one vertex, or the unsigned vertices - 1 below wraps round.
    const quint32 vertices = (it.count - 1) / 3;
    std::vector<Segment> out;
    // A closed polyline has one segment more, from the last vertex back to the first: 4 vertices
    // give 4 segments closed and 3 open.
    const quint32 segments = (it.flags & dxf::Closed) ? vertices : vertices - 1;
    for (quint32 i = 0; i < segments; ++i) {
        // The remainder matters for that closing segment alone, where i + 1 equals the vertex
        // count and j becomes 0.
        const quint32 j = (i + 1) % vertices;
        // The bulge at 3 * i + 2 is left out, so an arc segment comes back as its chord.
        out.push_back({n[3 * i], n[3 * i + 1], n[3 * j], n[3 * j + 1]});
    }
    return out;
}

// The same segment whichever way round.
bool sameSegment(const Segment& a, const Segment& b, double tol)
{
    // The tolerance applies to each coordinate by itself, not to the distance between the points.
    auto near = [tol](double x, double y) { return std::fabs(x - y) <= tol; };
    return (near(a[0], b[0]) && near(a[1], b[1]) && near(a[2], b[2]) && near(a[3], b[3]))
           || (near(a[0], b[2]) && near(a[1], b[3]) && near(a[2], b[0]) && near(a[3], b[1]));
}

// Used in failure messages, so that a mismatch shows the whole list and not just a count.
std::string text(const std::vector<Segment>& segments)
{
    std::string s;
    // Appended piece by piece: "(" + std::string&& trips a false -Wrestrict of GCC 12 at -O3.
    for (const Segment& x : segments)
        s.append("(").append(std::to_string(x[0])).append(",").append(std::to_string(x[1])).append(")-(")
            .append(std::to_string(x[2])).append(",").append(std::to_string(x[3])).append(") ");
    return s;
}

// Each expected segment once, and nothing else.
void expectSameSegments(const std::vector<Segment>& got, const std::vector<Segment>& want, const char* what)
{
    // EXPECT and not ASSERT: after a wrong count the loop still runs and names the segments that
    // are missing.
    EXPECT_EQ(got.size(), want.size()) << what << ": " << text(got);
    for (const Segment& w : want) {
        // Counting the hits instead of finding one catches an edge drawn twice. With equal sizes
        // and one hit for each distinct wanted segment, nothing is left over in got.
        const auto hits = std::count_if(got.begin(), got.end(), [&](const Segment& s) { return sameSegment(s, w, 1e-6); });
        EXPECT_EQ(hits, 1) << what << ": " << text({w}) << " in " << text(got);
    }
}

// A page plotted from the drawing's limits on A4 landscape, with the world
// to pixel mapping read off its red frame on the limits.
struct Page
{
    // Stays null when the plot failed. The tests assert on it before using the mapping, which has
    // nothing to divide by until limMax is filled in.
    QImage image;
    QRectF frame; // pixels
    // Upper right corner of the limits. The lower left is taken to be 0,0, so a fixture whose
    // limits start elsewhere would be mapped wrongly.
    double limMax[2]{0, 0};

    // World y grows upwards and pixel rows grow downwards, so y is measured from the frame's
    // bottom. With the frame's left at 100, a width of 800 and limits 200 wide, x = 50 lands at
    // 100 + 50 / 200 * 800 = 300.
    QPointF pixel(double x, double y) const
    {
        return {frame.left() + x / limMax[0] * frame.width(), frame.bottom() - y / limMax[1] * frame.height()};
    }
    // Taken from the width alone; inkHeight also uses it vertically, which relies on the plot
    // having the same scale both ways.
    double pixelsPerUnit() const { return frame.width() / limMax[0]; }
    // Searches a square of 2 * radius + 1 pixels a side, 25 pixels for the default. A larger
    // radius makes a check for ink looser but a check for no ink stricter, so the EXPECT_FALSE
    // calls often pass a bigger one.
    bool inkAt(QPointF p, const std::function<bool(QRgb)>& test, int radius = 2) const
    {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const QPoint q(int(p.x()) + dx, int(p.y()) + dy);
                // Pixels off the page are skipped, so a point close to the page edge can still be
                // asked for.
                if (image.rect().contains(q) && test(image.pixel(q)))
                    return true;
            }
        }
        return false;
    }
    bool inkAtWorld(double x, double y, const std::function<bool(QRgb)>& test, int radius = 2) const
    {
        return inkAt(pixel(x, y), test, radius);
    }
    // Ink in the pixel column at world x between world y0 and y1, in world units.
    double inkHeight(double x, double y0, double y1, const std::function<bool(QRgb)>& test) const
    {
        // A single pixel column is measured, so on a tapered band the result is the width at that
        // x.
        const int column = int(pixel(x, 0).x());
        int n = 0;
        // The loop starts at y1 because the higher world y is the smaller row. It counts every
        // matching pixel in the window, connected or not, so the window must hold one band of that
        // colour and nothing else in it.
        for (int row = int(pixel(0, y1).y()); row <= int(pixel(0, y0).y()); ++row)
            n += image.rect().contains(column, row) && test(image.pixel(column, row)) ? 1 : 0;
        return n / pixelsPerUnit();
    }
};

constexpr int kDpi = 100;

// Runs the real chain: the geometry becomes a PDF in memory, the PDF a file, the file an image.
// The red pixels then give the frame, so the drawing needs a red frame on its limits and nothing
// red outside it.
Page plot(const DxfDrawing& d)
{
    cadplot::PlotInput input;
    // A borrowed pointer: the geometry belongs to d, which has to live until writePdf returns.
    input.geometry = d.geometry.get();
    std::copy(std::begin(d.limMin), std::end(d.limMin), input.limMin);
    std::copy(std::begin(d.limMax), std::end(d.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A4);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    QString error;
    Page page;
    if (!cadplot::writePdf(input, &buffer, &error)) {
        // ASSERT_* works only in functions that return void, so the failure is recorded by hand
        // and the caller gets a page with a null image.
        ADD_FAILURE() << error.toStdString();
        return page;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plot.pdf"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return page;
    out.write(pdf);
    // The bytes must be on disk before the file is opened again by name to make the image.
    out.close();
    page.image = pdfprobe::raster(file, kDpi);
    const QRectF mm = pdfprobe::boxMm(page.image, kDpi, pdfprobe::red);
    // boxMm answers in millimetres, and at 100 dpi one of them is 100 / 25.4, about 3.94 pixels.
    const double px = kDpi / 25.4;
    page.frame = QRectF(mm.left() * px, mm.top() * px, mm.width() * px, mm.height() * px);
    page.limMax[0] = d.limMax[0];
    page.limMax[1] = d.limMax[1];
    return page;
}

// Pure blue half blended with white is about (127, 127, 255) and fails the limit of 110, so a
// pixel counts only when more than about 57 percent of it is covered. Faint anti-aliased edges
// therefore do not widen a line.
bool blue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110; }
bool green(QRgb c) { return qGreen(c) > 150 && qRed(c) < 110 && qBlue(c) < 110; }
// Needs red above 150 where blue needs it below 110. No pixel can pass two of these four tests, so
// neighbouring colours are not mistaken for each other.
bool magenta(QRgb c) { return qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 110; }
bool cyan(QRgb c) { return qGreen(c) > 150 && qBlue(c) > 150 && qRed(c) < 110; }

// Construction lines.

TEST(ConstructionLines, KeptAsRaysAndLeaveTheExtentsAlone)
{
    const DxfDrawing d = readDxfFile(fixture("entities_rays.dxf"));
    const dxf::Geometry& g = *d.geometry;
    const auto rays = modelItems(g, [](const Item& it) { return it.kind == Kind::Ray; });
    // The checks below go by index, so the three must come in the order of the table: two XLINEs,
    // then the RAY.
    ASSERT_EQ(rays.size(), 3u);
    struct Want
    {
        qint32 color;
        bool bothWays;
        double x, y, dx, dy;
    };
    // An XLINE and a RAY are both kept as a point and a direction; the BothWays flag alone tells
    // them apart. The values are compared exactly, with no tolerance.
    const Want want[] = {{5, true, 25, 70, 1, 0}, {6, true, 80, 10, 0, 1}, {3, false, 60, 30, 1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        const double* n = g.at(*rays[i]);
        EXPECT_EQ(rays[i]->color, want[i].color) << i;
        EXPECT_EQ(bool(rays[i]->flags & dxf::BothWays), want[i].bothWays) << i;
        EXPECT_EQ((std::vector<double>{n[0], n[1], n[2], n[3]}),
                  (std::vector<double>{want[i].x, want[i].y, want[i].dx, want[i].dy})) << i;
    }
    EXPECT_TRUE(g.unknownTypes.empty());

    // Endless lines have no extent: the frame alone sets the extents.
    cadplot::PlotInput input;
    input.geometry = &g;
    input.setup.extents = true;
    // Limits ten times the frame's size: had the area come from the limits instead of the extents,
    // the right side would be 1000 and not 100.
    input.limMax[0] = input.limMax[1] = 1000;
    QString error;
    const auto area = cadplot::plotArea(input, &error);
    ASSERT_TRUE(area) << error.toStdString();
    EXPECT_NEAR(area->left(), 0, 1);
    // The rectangle is in world coordinates, so top() holds the lowest y and bottom() the highest.
    EXPECT_NEAR(area->top(), 0, 1);
    EXPECT_NEAR(area->right(), 100, 1);
    EXPECT_NEAR(area->bottom(), 100, 1);
}

TEST(ConstructionLines, XlinesCrossThePageAndRaysGoOneWay)
{
    const Page page = plot(readDxfFile(fixture("entities_rays.dxf")));
    ASSERT_FALSE(page.image.isNull());
    ASSERT_GT(page.frame.width(), 500); // 100 units square on A4 landscape: about 210 mm
    const int w = page.image.width(), h = page.image.height();
    // The limits fill the page's height: beside them, page is left on both sides.
    ASSERT_GT(page.frame.left(), 100);
    ASSERT_LT(page.frame.right(), w - 100);

    const double y70 = page.pixel(0, 70).y();
    // The x here is in pixels of the page, 3 from its edge and far outside the frame, so a line
    // cut at the limits fails. Only the y goes through the world mapping.
    EXPECT_TRUE(page.inkAt({3, y70}, blue)) << "XLINE stops short of the left page edge";
    EXPECT_TRUE(page.inkAt({w - 4.0, y70}, blue)) << "XLINE stops short of the right page edge";
    EXPECT_TRUE(page.inkAtWorld(50, 70, blue));
    const double x80 = page.pixel(80, 0).x();
    EXPECT_TRUE(page.inkAt({x80, 3}, magenta)) << "vertical XLINE stops short of the top";
    EXPECT_TRUE(page.inkAt({x80, h - 4.0}, magenta)) << "vertical XLINE stops short of the bottom";

    const double y30 = page.pixel(0, 30).y();
    EXPECT_TRUE(page.inkAt({w - 4.0, y30}, green)) << "RAY stops short of the page edge";
    EXPECT_TRUE(page.inkAtWorld(70, 30, green));
    // The ray starts at x = 60: 55 lies behind the start and 70 ahead of it. The next check looks
    // at the left page edge too, in case a backward part begins further out.
    EXPECT_FALSE(page.inkAtWorld(55, 30, green)) << "RAY drawn behind its start";
    EXPECT_FALSE(page.inkAt({3, y30}, green)) << "RAY drawn both ways";
}

// Polylines with widths.

TEST(PolylineWidths, TaperedSegmentsBecomeBandsAndTheRestStaysALine)
{
    const DxfDrawing d = readDxfFile(fixture("entities_widths.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // Arrow: the shaft a plain line, the head a band.
    ASSERT_EQ(modelItems(g, Kind::Polyline, 5).size(), 1u);
    // Only the segment without width, from 100 back to 10, stays in the line. The head's far end
    // at 160 must not be in it, or the plot would have a hairline through the band.
    EXPECT_EQ(segmentsOfPolyline(g, *modelItems(g, Kind::Polyline, 5)[0]), (std::vector<Segment>{{10, 70, 100, 70}}));
    ASSERT_EQ(modelItems(g, Kind::Fill, 5).size(), 1u);
    // The second number of a fill is its corner count and the x y pairs start at index 2, which
    // the loops further down rely on.
    const double* head = g.at(*modelItems(g, Kind::Fill, 5)[0]);
    // The head is 20 wide at x = 100, so its corners there are 70 + 10 and 70 - 10. At x = 160 the
    // width is 0 and both corners fall on 160,70: a band that ends in a point still has four
    // corners.
    EXPECT_EQ((std::vector<double>(head, head + 10)), (std::vector<double>{1, 4, 100, 80, 160, 70, 160, 70, 100, 60}));
    // POLYLINE with default widths: a band per segment, no line.
    EXPECT_EQ(modelItems(g, Kind::Fill, 3).size(), 2u);
    EXPECT_TRUE(modelItems(g, Kind::Polyline, 3).empty());
    EXPECT_EQ(modelItems(g, Kind::Fill, 6).size(), 1u);
    // Where two bands meet at the same width they share a mitred corner.
    const auto turn = modelItems(g, Kind::Fill, 2);
    // Asserted because both bands are needed: each of them must contain both mitre corners, or a
    // notch or an overlap would be left at the turn.
    ASSERT_EQ(turn.size(), 2u);
    for (const Item* band : turn) {
        const double* n = g.at(*band);
        std::vector<std::pair<double, double>> corners;
        for (int i = 0; i < int(n[1]); ++i)
            corners.emplace_back(n[2 + 2 * i], n[3 + 2 * i]);
        // The two corners lie on opposite sides of 140,85, each 2 away from it in x and in y.
        for (const auto& mitre : {std::pair<double, double>{138, 87}, std::pair<double, double>{142, 83}}) {
            EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&](const auto& c) {
                return std::hypot(c.first - mitre.first, c.second - mitre.second) < 1e-9;
            })) << mitre.first << " " << mitre.second;
        }
    }
    // Under extrusion -Z the band lands mirrored in world x.
    ASSERT_EQ(modelItems(g, Kind::Fill, 4).size(), 1u);
    const double* mirrored = g.at(*modelItems(g, Kind::Fill, 4)[0]);
    std::vector<std::pair<double, double>> corners;
    for (int i = 0; i < 4; ++i)
        corners.emplace_back(mirrored[2 + 2 * i], mirrored[3 + 2 * i]);
    // Sorted because the order in which the corners are stored is not what is tested here, only
    // where they lie.
    std::sort(corners.begin(), corners.end());
    // The point of the taper at 170,80 appears twice, and the wide end at x = 190 runs from 77 to
    // 83, so it is 6 wide.
    EXPECT_EQ(corners, (std::vector<std::pair<double, double>>{{170, 80}, {170, 80}, {190, 77}, {190, 83}}));
}

TEST(PolylineWidths, BandsPlotAtTheirWidthAlongTheSegment)
{
    const Page page = plot(readDxfFile(fixture("entities_widths.dxf")));
    ASSERT_FALSE(page.image.isNull());
    // With more than 4 pixels to a unit, a pixel is less than 0.25 units, so the 0.35 allowed for
    // a hairline leaves room for one full pixel.
    ASSERT_GT(page.pixelsPerUnit(), 4);
    struct Case
    {
        const char* name;
        bool (*colour)(QRgb);
        double x, y0, y1; // the column and the window searched
        double width;     // drawing units
    };
    // The widths follow from the taper. The arrow head goes from 20 to 0 between x = 100 and 160:
    // at 103 that is 20 * (1 - 3 / 60) = 19, at 154 it is 2. The green default widths grow from 0
    // to 10 over 50 units and start afresh on each segment, so x = 12 and x = 62 both expect 0.4.
    const Case cases[] = {
        {"arrow shaft", blue, 50, 55, 85, 0},
        {"arrow head, near its base", blue, 103, 55, 85, 20 * (1 - 3.0 / 60)},
        {"arrow head, middle", blue, 130, 55, 85, 10},
        {"arrow head, near its tip", blue, 154, 55, 85, 20 * (6.0 / 60)},
        {"first segment, start", green, 12, 20, 40, 10 * (2.0 / 50)},
        {"first segment, middle", green, 35, 20, 40, 5},
        {"first segment, end", green, 58, 20, 40, 10 * (48.0 / 50)},
        {"second segment, start again", green, 62, 20, 40, 10 * (2.0 / 50)},
        {"second segment, middle", green, 85, 20, 40, 5},
        {"arc band, half way", magenta, 160, 0, 28, 4},
    };
    // The size of one pixel in drawing units, so the tolerance below follows the scale of the
    // plot.
    const double pixel = 1 / page.pixelsPerUnit();
    for (const Case& c : cases) {
        const double got = page.inkHeight(c.x, c.y0, c.y1, c.colour);
        // Within a pixel and a half either side (anti-aliasing), and a
        // hairline at most where the width is 0.
        EXPECT_NEAR(got, c.width, c.width == 0 ? 0.35 : 3 * pixel + 0.02 * c.width) << c.name;
        // For the thin cases the tolerance reaches down to 0, so a band that is missing altogether
        // would pass the check above; this one asks for at least some ink.
        EXPECT_GT(got, 0) << c.name;
    }
    // The arc band runs round the arc's centre line (radius 20 round 160,30).
    EXPECT_TRUE(page.inkAtWorld(160, 10, magenta, 0));
    // A band 4 wide round radius 20 covers radii 18 to 22, which at x = 160 is y from 8 to 12.
    // Both 14 and 6 are 2 units outside it, and radius 0 keeps the search from reaching back into
    // the band.
    EXPECT_FALSE(page.inkAtWorld(160, 14, magenta, 0));
    EXPECT_FALSE(page.inkAtWorld(160, 6, magenta, 0));
}

// Meshes.

TEST(Meshes, WireframesDrawEachVisibleEdgeOnce)
{
    const DxfDrawing d = readDxfFile(fixture("entities_meshes.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // The message is built only when the check fails, that is, when the map has a first entry to
    // name.
    EXPECT_TRUE(g.unknownTypes.empty()) << g.unknownTypes.begin()->first.toStdString();
    // Collects the edges of one colour from all its Segments items. Each edge is four numbers, x y
    // x y, and i + 3 < count stops before an incomplete group.
    auto segmentsOf = [&](qint32 color) {
        std::vector<Segment> out;
        for (const Item* it : modelItems(g, Kind::Segments, color)) {
            const double* n = g.at(*it);
            for (quint32 i = 0; i + 3 < it->count; i += 4)
                out.push_back({n[i], n[i + 1], n[i + 2], n[i + 3]});
        }
        return out;
    };
    // The points are 10 apart from 10,10 on: 3 rows of 3 edges and 4 columns of 2 make 17. The
    // mesh is open, so nothing joins the last row or column to the first.
    std::vector<Segment> grid; // 3 rows of 4: rows, then columns
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            grid.push_back({10.0 + 10 * j, 10.0 + 10 * i, 20.0 + 10 * j, 10.0 + 10 * i});
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 2; ++i)
            grid.push_back({10.0 + 10 * j, 10.0 + 10 * i, 10.0 + 10 * j, 20.0 + 10 * i});
    }
    expectSameSegments(segmentsOf(6), grid, "polygon mesh");

    // Two rings of 6 edges and 6 lines between them make 18. The remainder by 6 adds the edge from
    // the last point back to the first, which is what closing in N means here.
    std::vector<Segment> cone; // both rings closed, and the six lines between them
    auto ring = [](double r, int j) {
        return std::array<double, 2>{60 + r * std::cos(j * M_PI / 3), 70 + r * std::sin(j * M_PI / 3)};
    };
    for (int j = 0; j < 6; ++j) {
        for (const double r : {10.0, 5.0})
            cone.push_back({ring(r, j)[0], ring(r, j)[1], ring(r, (j + 1) % 6)[0], ring(r, (j + 1) % 6)[1]});
        cone.push_back({ring(10, j)[0], ring(10, j)[1], ring(5, j)[0], ring(5, j)[1]});
    }
    expectSameSegments(segmentsOf(2), cone, "mesh closed in N");

    // The four sides of one square. A diagonal that slipped in would match none of them, but the
    // count would be 5 instead of 4.
    expectSameSegments(segmentsOf(3),
                       {{100, 10, 120, 10}, {120, 10, 120, 30}, {120, 30, 100, 30}, {100, 30, 100, 10}},
                       "polyface without its invisible diagonal");

    // Four base edges and four up to the apex at 160,30. An edge to the apex belongs to two side
    // faces, yet it is expected once: a mesh drawn face by face would fail here.
    std::vector<Segment> pyramid;
    const double base[4][2] = {{140, 10}, {180, 10}, {180, 50}, {140, 50}};
    for (int k = 0; k < 4; ++k) {
        pyramid.push_back({base[k][0], base[k][1], base[(k + 1) % 4][0], base[(k + 1) % 4][1]});
        pyramid.push_back({base[k][0], base[k][1], 160, 30});
    }
    expectSameSegments(segmentsOf(5), pyramid, "MESH");
}

TEST(Meshes, WireframesPlotTheirVisibleEdgesOnly)
{
    const Page page = plot(readDxfFile(fixture("entities_meshes.dxf")));
    ASSERT_FALSE(page.image.isNull());
    EXPECT_TRUE(page.inkAtWorld(110, 10, green));
    EXPECT_TRUE(page.inkAtWorld(120, 20, green));
    // 110,20 is the middle of the square, where either diagonal would pass.
    EXPECT_FALSE(page.inkAtWorld(110, 20, green, 4)) << "the polyface's invisible edge is drawn";
    EXPECT_TRUE(page.inkAtWorld(150, 20, blue)) << "an edge up to the pyramid's apex";
    EXPECT_TRUE(page.inkAtWorld(180, 30, blue));
    // Between the base edge at y = 10 and the apex at y = 30, on the face's centre line: ink here
    // would mean faces are filled.
    EXPECT_FALSE(page.inkAtWorld(160, 15, blue, 4)) << "ink inside a face";
    EXPECT_TRUE(page.inkAtWorld(15, 30, magenta));
    // The middle of a grid cell, 5 units from the nearest row and column, while the check before
    // it is on the row y = 30.
    EXPECT_FALSE(page.inkAtWorld(15, 25, magenta, 4));
}

// Helix.

TEST(Helix, DrawnAsItsSplineSeenFromAbove)
{
    const DxfDrawing d = readDxfFile(fixture("entities_helix.dxf"));
    const dxf::Geometry& g = *d.geometry;
    EXPECT_TRUE(g.unknownTypes.empty());
    const auto curves = modelItems(g, Kind::Polyline, 5);
    ASSERT_EQ(curves.size(), 1u);
    const double* n = g.at(*curves[0]);
    const quint32 points = (curves[0]->count - 1) / 3;
    // Enough points for the circle and octant checks to mean something; a few points could lie on
    // the circle and still draw a coarse polygon.
    ASSERT_GT(points, 50u);
    std::set<int> octants;
    for (quint32 i = 0; i < points; ++i) {
        // Measured from the axis of the helix at 50,50. Seen from above, each turn falls on the
        // same circle of radius 20.
        const double dx = n[3 * i] - 50, dy = n[3 * i + 1] - 50;
        // A spline fitted to a helix: on its circle within a few thousandths.
        EXPECT_NEAR(std::hypot(dx, dy), 20, 0.1) << "point " << i;
        // Shifting the angle by pi brings it to 0 up to 2 pi, and dividing by pi / 4 gives 0 to 7.
        // An angle of exactly pi gives 8, which the remainder folds back to 0.
        octants.insert(int(std::floor((std::atan2(dy, dx) + M_PI) / (M_PI / 4))) % 8);
    }
    EXPECT_EQ(octants.size(), 8u); // round the whole circle
}

// Images and wipeouts.

struct Frame
{
    QString handle;
    // Flat x y pairs in the order of the path.
    std::vector<double> xy;
};

// If the file cannot be opened the list is empty, which the caller's check for two frames turns
// into a failure.
std::vector<Frame> readFrames()
{
    std::vector<Frame> frames;
    QFile f(fixture("entities_images.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return frames;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        // A frame line has the word, a handle and at least one x y pair, so anything under four
        // words, such as the empty piece after the last line end, is passed over.
        if (w.size() < 4 || w[0] != "frame")
            continue;
        Frame fr{QString::fromLatin1(w[1]), {}};
        for (qsizetype i = 2; i < w.size(); ++i)
            fr.xy.push_back(w[i].toDouble());
        frames.push_back(fr);
    }
    return frames;
}

TEST(Images, FramesFollowTheirClipBoundaryAndThePictureIsNamedAsNotDrawn)
{
    const std::vector<Frame> frames = readFrames();
    ASSERT_EQ(frames.size(), 2u);
    const DxfDrawing d = readDxfFile(fixture("entities_images.dxf"));
    const dxf::Geometry& g = *d.geometry;
    // Matched to the frames by position: the first frame in the text file is the image of colour
    // 3, the second that of colour 4.
    const qint32 colours[2] = {3, 4};
    for (size_t i = 0; i < 2; ++i) {
        const auto items = modelItems(g, Kind::Polyline, colours[i]);
        ASSERT_EQ(items.size(), 1u) << i;
        ASSERT_TRUE(items[0]->flags & dxf::Closed);
        // ezdxf's path ends where it starts; ours is closed by its flag.
        std::vector<Segment> want;
        // Steps by one point but reads two, so 5 points (10 numbers) give 4 segments, at k = 0, 2,
        // 4 and 6. The repeated last point supplies the closing edge.
        for (size_t k = 0; k + 3 < frames[i].xy.size(); k += 2)
            want.push_back({frames[i].xy[k], frames[i].xy[k + 1], frames[i].xy[k + 2], frames[i].xy[k + 3]});
        expectSameSegments(segmentsOfPolyline(g, *items[0]), want, "image frame");
    }
    // One name with a count of 2: each image adds to the same entry, and its frame is drawn all
    // the same.
    ASSERT_EQ(g.unknownTypes.size(), 1u);
    EXPECT_EQ(g.unknownTypes.begin()->first, QStringLiteral("IMAGE (picture)"));
    EXPECT_EQ(g.unknownTypes.begin()->second, 2);
}

TEST(Images, WipeoutHidesWhatLiesUnderItAndShowsItsFrame)
{
    const Page page = plot(readDxfFile(fixture("entities_images.dxf")));
    ASSERT_FALSE(page.image.isNull());
    // Points on the band to the left and right of the wipeout. They show that the band is plotted
    // at all; without them the two checks for no blue would pass on an empty page.
    EXPECT_TRUE(page.inkAtWorld(50, 50, blue, 0));
    EXPECT_TRUE(page.inkAtWorld(150, 50, blue, 0));
    EXPECT_FALSE(page.inkAtWorld(100, 50, blue, 3)) << "the band shows through the wipeout";
    EXPECT_FALSE(page.inkAtWorld(85, 52, blue, 3)) << "the band shows through the wipeout";
    // Its frame (colour 7: black on paper), on the band's edge and away from it.
    auto black = [](QRgb c) { return qGray(c) < 100 && !blue(c); };
    EXPECT_TRUE(page.inkAtWorld(80, 40, black));
    EXPECT_TRUE(page.inkAtWorld(100, 70, black));
    EXPECT_FALSE(page.inkAtWorld(100, 40, black));
    // Image frames, and nothing inside them.
    EXPECT_TRUE(page.inkAtWorld(40, 5, green));
    EXPECT_TRUE(page.inkAtWorld(60, 20, green));
    // The middle of the first image, searched with a radius of 5 so that even a few pixels of a
    // picture would be found.
    EXPECT_FALSE(page.inkAtWorld(40, 20, green, 5));
    EXPECT_TRUE(page.inkAtWorld(160, 60, cyan));
}

// Multilines.

TEST(Multilines, ElementsLieWhereTheMultilineRendererPutsThem)
{
    // Two lines per multiline are expected under one colour, so the colour is enough of a key.
    std::map<qint32, std::vector<Segment>> want; // by the multiline's colour
    QFile f(fixture("entities_mline.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        // Exactly six words: "line", the colour and two points. Other lines in the file are
        // ignored.
        if (w.size() == 6 && w[0] == "line")
            want[w[1].toInt()].push_back({w[2].toDouble(), w[3].toDouble(), w[4].toDouble(), w[5].toDouble()});
    }
    // Open (blue), closed (green) and top-justified (red).
    ASSERT_EQ(want.size(), 3u);
    const DxfDrawing d = readDxfFile(fixture("entities_mline.dxf"));
    const dxf::Geometry& g = *d.geometry;
    EXPECT_TRUE(g.unknownTypes.empty());
    for (const auto& [colour, lines] : want) {
        // The segments of both elements go into one list, so the test does not depend on which
        // element is stored first.
        std::vector<Segment> got;
        const auto items = modelItems(g, Kind::Polyline, colour);
        EXPECT_EQ(items.size(), 2u) << colour; // one per element of the standard style
        for (const Item* it : items) {
            for (const Segment& s : segmentsOfPolyline(g, *it))
                got.push_back(s);
        }
        expectSameSegments(got, lines, std::to_string(colour).c_str());
    }
}

// Bad records: counts and indices from the file never reach past what is there.

QByteArray entities(const QByteArray& records)
{
    return "0\nSECTION\n2\nENTITIES\n" + records + "0\nENDSEC\n0\nEOF\n";
}

TEST(BadEntities, CountsAndIndicesFromTheFileAreBounded)
{
    struct Case
    {
        const char* name;
        QByteArray records;
        // A small fixed ceiling: claims of 2000000000 must not turn into storage, and the few
        // points really given fit well below it.
        size_t maxNumbers; // numbers the geometry may hold at most
    };
    // Most of these claim far more than they bring: the first MESH announces two billion vertices
    // and supplies two. The polyface index -2147483648 is a special case, since a negative index
    // there marks a hidden edge and this value has no positive counterpart in 32 bits.
    const Case cases[] = {
        {"MESH claiming more vertices and faces than it has",
         "0\nMESH\n100\nAcDbSubDMesh\n92\n2000000000\n10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n"
         "93\n2000000000\n90\n2000000000\n90\n0\n90\n1\n",
         64},
        {"MESH faces indexing past its vertices",
         "0\nMESH\n100\nAcDbSubDMesh\n92\n2\n10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n93\n4\n90\n3\n90\n0\n90\n1\n90\n7\n",
         64},
        {"MESH with a negative face size",
         "0\nMESH\n100\nAcDbSubDMesh\n92\n2\n10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n93\n3\n90\n-5\n90\n0\n90\n1\n",
         64},
        {"polyface with face indices past its vertices",
         "0\nPOLYLINE\n70\n64\n71\n2\n72\n1\n"
         "0\nVERTEX\n70\n192\n10\n0\n20\n0\n0\nVERTEX\n70\n192\n10\n5\n20\n5\n"
         "0\nVERTEX\n70\n128\n71\n1\n72\n-2147483648\n73\n99999\n0\nSEQEND\n",
         64},
        {"polygon mesh claiming more rows and columns than it has",
         "0\nPOLYLINE\n70\n16\n71\n2000000000\n72\n2000000000\n"
         "0\nVERTEX\n70\n64\n10\n0\n20\n0\n0\nVERTEX\n70\n64\n10\n5\n20\n5\n0\nSEQEND\n",
         64},
        {"polygon mesh with no columns",
         "0\nPOLYLINE\n70\n16\n71\n3\n72\n0\n0\nVERTEX\n70\n64\n10\n0\n20\n0\n0\nSEQEND\n", 64},
        {"MLINE whose vertices disagree on their elements",
         "0\nMLINE\n100\nAcDbMline\n73\n2\n11\n0\n21\n0\n13\n0\n23\n1\n74\n2\n41\n0\n41\n0\n74\n2\n41\n1\n41\n0\n"
         "11\n5\n21\n0\n13\n0\n23\n1\n74\n1000000\n41\n0\n",
         64},
        {"MLINE with a huge parameter count",
         "0\nMLINE\n100\nAcDbMline\n73\n1\n11\n0\n21\n0\n13\n0\n23\n1\n74\n2000000000\n41\n1\n"
         "11\n5\n21\n0\n13\n0\n23\n1\n74\n1\n41\n1\n",
         64},
        {"IMAGE with a boundary count and no boundary",
         "0\nIMAGE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n10\n23\n10\n70\n7\n280\n1\n91\n2000000000\n", 64},
        {"WIPEOUT with one boundary point",
         "0\nWIPEOUT\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n91\n1\n14\n0\n24\n0\n", 64},
        {"HELIX without its subclass marker", "0\nHELIX\n71\n3\n10\n0\n20\n0\n40\n1\n", 64},
        {"POLYLINE widths with one vertex",
         "0\nPOLYLINE\n70\n1\n40\n0\n41\n5\n0\nVERTEX\n10\n0\n20\n0\n0\nSEQEND\n", 64},
        {"LWPOLYLINE widths before any vertex", "0\nLWPOLYLINE\n90\n2\n40\n1\n41\n2\n10\n0\n20\n0\n10\n0\n20\n0\n", 64},
    };
    for (const Case& c : cases) {
        try {
            // A bad entity must not make the whole file unreadable, so a DxfError here counts as a
            // failure and not as a proper refusal.
            const DxfDrawing d = readDxfData(entities(c.records), QStringLiteral("bad.dxf"));
            EXPECT_LE(size_t(d.geometry->numbers.size()), c.maxNumbers) << c.name;
            // Every item must point inside the stored numbers, because the users of an item read
            // count numbers from first on without looking further. The addition is done in size_t
            // so that on a 64-bit build it cannot wrap.
            for (const Item& it : d.geometry->items)
                EXPECT_LE(size_t(it.first) + it.count, size_t(d.geometry->numbers.size())) << c.name;
        } catch (const DxfError& e) {
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(BadEntities, WhatCannotBeDrawnIsNamed)
{
    struct Case
    {
        const char* name;
        QByteArray records;
        // The name under which the reader has to list the entity, with its reason in brackets.
        const char* type;
    };
    // Each record is well formed as text, but what it describes cannot be drawn. The MESH has
    // vertices 0 and 1 while its single face asks for 0 and 9; the MLINE has one vertex with two
    // elements and another with one.
    const Case cases[] = {
        {"MESH with faces past its vertices",
         "0\nMESH\n100\nAcDbSubDMesh\n92\n2\n10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n93\n3\n90\n2\n90\n0\n90\n9\n",
         "MESH (unreadable)"},
        {"polyface with faces past its vertices",
         "0\nPOLYLINE\n70\n64\n0\nVERTEX\n70\n192\n10\n0\n20\n0\n0\nVERTEX\n70\n128\n71\n1\n72\n5\n0\nSEQEND\n",
         "POLYLINE mesh (unreadable)"},
        {"MLINE whose vertices disagree",
         "0\nMLINE\n73\n2\n11\n0\n21\n0\n74\n1\n41\n0\n74\n1\n41\n1\n11\n5\n21\n0\n74\n1\n41\n0\n", "MLINE (unreadable)"},
        {"HELIX with no curve before its axis",
         "0\nHELIX\n100\nAcDbSpline\n71\n3\n100\nAcDbHelix\n10\n0\n20\n0\n40\n5\n", "HELIX (unreadable)"},
    };
    for (const Case& c : cases) {
        const DxfDrawing d = readDxfData(entities(c.records), QStringLiteral("bad.dxf"));
        // Together the four checks say that the entity is listed once, under this name alone, and
        // that no part of it was left in model space half drawn.
        EXPECT_EQ(d.geometry->unknownTypes.count(QString::fromLatin1(c.type)), 1u) << c.name;
        EXPECT_EQ(d.geometry->unknownTypes.size(), 1u) << c.name;
        EXPECT_EQ(d.geometry->unknownCount, 1) << c.name;
        EXPECT_EQ(d.geometry->modelCount, 0u) << c.name;
    }
}

// The fuzzer's seed of these kinds reaches each of them.
TEST(BadEntities, FuzzSeedDrawsEveryKind)
{
    // Guards the seed file: if an entity in it stopped being read, the fuzzer would quietly no
    // longer reach that code.
    const DxfDrawing d = readDxfFile(QStringLiteral(FUZZ_DXF_SEEDS "/entities.dxf"));
    const dxf::Geometry& g = *d.geometry;
    std::map<Kind, int> kinds;
    // The test accepts every item, so all of model space is counted whatever its colour.
    for (const Item* it : modelItems(g, [](const Item&) { return true; }))
        ++kinds[it->kind];
    // Indexing the map adds a missing kind with 0, so a kind that is absent fails its check
    // instead of going unnoticed.
    EXPECT_EQ(kinds[Kind::Ray], 2);
    EXPECT_EQ(kinds[Kind::Segments], 3); // polygon mesh, polyface, MESH
    EXPECT_GE(kinds[Kind::Fill], 5);     // bands of two polylines, the wipeout
    EXPECT_GE(kinds[Kind::Polyline], 5); // helix, image and wipeout frames, two multiline elements
    // The image's picture is the only thing in the seed that may go undrawn; a second name would
    // mean another entity was not understood.
    EXPECT_EQ(g.unknownTypes.size(), 1u);
    EXPECT_EQ(g.unknownTypes.count(QStringLiteral("IMAGE (picture)")), 1u);
}

} // namespace
