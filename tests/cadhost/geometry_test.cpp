// The geometry the DXF reader keeps for plots.

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "geometrybuilder.h"

#include <gtest/gtest.h>

namespace {

using dxf::Kind;

// The drawing is parsed once for the suite and shared by its tests through a static pointer, so a
// test must only read it. The references and item pointers handed out below die with it in
// TearDownTestSuite.
struct FrameDrawing : ::testing::Test
{
    static void SetUpTestSuite() { drawing = new DxfDrawing(readDxfFile(QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"))); }
    static void TearDownTestSuite() { delete drawing; }
    static const dxf::Geometry& g() { return *drawing->geometry; }
    // Collects in storage order, which the tests use when they index the result: [1] of the conics
    // is the arc, [1] of the texts the attribute.
    static std::vector<const dxf::Item*> model(Kind kind)
    {
        std::vector<const dxf::Item*> found;
        for (quint32 i = g().modelFirst; i < g().modelFirst + g().modelCount; ++i) {
            if (g().items[i].kind == kind)
                found.push_back(&g().items[i]);
        }
        return found;
    }
    static const dxf::Layer& layer(const QString& name)
    {
        for (const dxf::Layer& l : g().layers) {
            if (l.name == name)
                return l;
        }
        // A missing name has no layer to refer to, so the exception fails the calling test.
        throw std::runtime_error("no layer");
    }
    static inline DxfDrawing* drawing = nullptr;
};

TEST_F(FrameDrawing, LayersKeepColourVisibilityAndLineweight)
{
    EXPECT_EQ(layer(QStringLiteral("FRAME")).color, 1);
    EXPECT_EQ(layer(QStringLiteral("FRAME")).lineweight, 50);
    EXPECT_TRUE(layer(QStringLiteral("FRAME")).on);
    EXPECT_FALSE(layer(QStringLiteral("HIDDEN")).on);
}

TEST_F(FrameDrawing, EachKindIsKeptAndUnknownTypesAreCounted)
{
    // Polylines: frame, line on HIDDEN, spline, 3DFACE, leader.
    EXPECT_EQ(model(Kind::Polyline).size(), 5u);
    EXPECT_EQ(model(Kind::Conic).size(), 3u); // circle, arc, ellipse
    EXPECT_EQ(model(Kind::Fill).size(), 3u);  // hatch, solid, the leader's arrowhead
    EXPECT_EQ(model(Kind::Point).size(), 1u);
    EXPECT_EQ(model(Kind::MText).size(), 1u);
    EXPECT_EQ(model(Kind::Insert).size(), 1u);
    ASSERT_EQ(model(Kind::Text).size(), 2u); // the title and the attribute
    EXPECT_EQ(g().unknownCount, 1);
    EXPECT_EQ(g().unknownTypes.count(QStringLiteral("3DSOLID")), 1u);
}

TEST_F(FrameDrawing, FrameIsClosedOnTheLimits)
{
    const dxf::Item* frame = model(Kind::Polyline).front();
    EXPECT_TRUE(frame->flags & dxf::Closed);
    // Vertices are stored as x, y, z triples. The comparison below skips indices 2, 5 and 8, and
    // it also pins the first corner and the direction of travel.
    const double* n = g().at(*frame);
    const std::vector<double> xy = {n[0], n[1], n[3], n[4], n[6], n[7], n[9], n[10]};
    EXPECT_EQ(xy, (std::vector<double>{0, 0, 420, 0, 420, 297, 0, 297}));
}

TEST_F(FrameDrawing, MirroredArcLandsInWorldCoordinates)
{
    const dxf::Item* arc = model(Kind::Conic)[1];
    // n[0] and n[1] are the centre, n[2] and n[4] the x parts of the two axis vectors, n[6] the
    // start parameter, so centre + axis1 * cos + axis2 * sin gives the start point.
    const double* n = g().at(*arc);
    EXPECT_DOUBLE_EQ(n[0], 100); // OCS x -100 under extrusion -Z
    EXPECT_DOUBLE_EQ(n[1], 200);
    // The start point (OCS angle 0) lies at world x 100 - 20.
    EXPECT_NEAR(n[0] + n[2] * std::cos(n[6]) + n[4] * std::sin(n[6]), 80, 1e-9);
}

TEST_F(FrameDrawing, AttributeTextsPointAtTheirModelEntity)
{
    const dxf::Item* attrib = model(Kind::Text)[1];
    ASSERT_TRUE(attrib->flags & dxf::Attribute);
    const double* n = g().at(*attrib);
    // The indices of the entity and of its attribute are stored as doubles among the item's
    // numbers, hence the casts.
    const DxfEntity& insert = drawing->modelSpace[static_cast<int>(n[7])];
    EXPECT_EQ(insert.type, QStringLiteral("INSERT"));
    EXPECT_EQ(insert.attribs[static_cast<int>(n[8])].text, QStringLiteral("表題欄の値"));
    const dxf::Item* ref = model(Kind::Insert).front();
    // A negative ref would become a huge index once cast to size_t, so the test stops here first.
    ASSERT_GE(ref->ref, 0);
    EXPECT_EQ(g().blocks[static_cast<size_t>(ref->ref)].name, QStringLiteral("TB"));
}

TEST(MText, FormatCodesAreDroppedAndParagraphsBreakLines)
{
    EXPECT_EQ(dxf::mtextPlain(QStringLiteral("{\\fArial|b1;Bold}\\Pnext\\~line \\S1^2; \\\\ \\H2.5x;big")),
              QStringLiteral("Bold\nnext line 1/2 \\ big"));
}

} // namespace
