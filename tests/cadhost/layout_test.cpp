// Paper space layouts: a title block on the paper and model space through a
// viewport at its scale, clipped to it, without the layers frozen in it;
// the layout answer of PLOT and the layouts a drawing offers.

#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

constexpr int kDpi = 100;

class LayoutPlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_model = std::make_shared<cad::HostModel>();
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, m_dir.path()});
        m_doc = cad::openDxfDrawing(*m_model, QStringLiteral(PLOT_FIXTURES "/layouts.dxf"));
    }
    // Plots the layout (or model space: "model") at the scale, limits centred.
    host::CommandOutcome plot(const QString& layout, const QString& paper, const QString& scale = u"1:1"_s)
    {
        QString text = plotAnswerText(u"PDF"_s, paper, scale, u"acad.ctb"_s);
        text.replace(u"\rmodel\r"_s, u"\r"_s + layout + u"\r"_s);
        return cad::runCommandText(*m_model, m_doc, text);
    }
    QString plotted(int n) const { return m_dir.filePath(u"layouts-%1.pdf"_s.arg(n)); }
    // Ink at a point of the paper, in mm from its lower left corner.
    static bool inkAt(const QImage& image, double paperHeight, double x, double y)
    {
        const double px = kDpi / 25.4;
        const int cx = int(x * px), cy = int((paperHeight - y) * px);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.valid(cx + dx, cy + dy) && pdfprobe::dark(image.pixel(cx + dx, cy + dy)))
                    return true;
        return false;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cad::Document> m_doc;
};

TEST_F(LayoutPlot, TheTitleBlockAndModelSpaceThroughTheViewportAtItsScale)
{
    const host::CommandOutcome outcome = plot(u"sheet1"_s, u"A3"_s); // names match in any case
    ASSERT_EQ(outcome.firstNotDone(), nullptr) << outcome.results.value(0).message.toStdString();
    ASSERT_TRUE(QFile::exists(plotted(1)));
    const QImage image = pdfprobe::raster(plotted(1), kDpi);
    const double h = 297;
    struct Probe
    {
        const char* what;
        double x, y;
        bool ink;
    };
    const Probe probes[] = {
        {"the title block's frame", 10, 150, true},
        {"the plan's left edge, 4000 / 50 wide about the viewport's centre", 160, 130, true},
        {"the plan's right edge", 240, 130, true},
        {"the circle's top, radius 500 / 50", 200, 160, true},
        {"the long line inside the viewport", 130, 150, true},
        {"the long line left of the viewport: clipped", 100, 150, false},
        {"the long line right of the viewport: clipped", 300, 150, false},
        {"the viewport's frame", 120, 175, true},
        {"inside the plan, nothing drawn", 185, 135, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(inkAt(image, h, p.x, p.y), p.ink) << p.what;
    EXPECT_EQ(pdfprobe::count(image, pdfprobe::red), 0) << "the layer frozen in the viewport is drawn";
    const QString text = pdfprobe::text(plotted(1));
    EXPECT_TRUE(text.contains(u"TITLE-SHEET"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"SECOND-SHEET"_s));

    // Model space of the same drawing shows that layer: the viewport hid it.
    ASSERT_EQ(plot(u"model"_s, u"A3"_s, u"1:50"_s).firstNotDone(), nullptr);
    EXPECT_GT(pdfprobe::count(pdfprobe::raster(plotted(2), kDpi), pdfprobe::red), 0);
    EXPECT_FALSE(pdfprobe::text(plotted(2)).contains(u"TITLE-SHEET"_s));
}

TEST_F(LayoutPlot, ALayoutOtherThanTheActiveOneIsPlottedFromItsBlock)
{
    ASSERT_EQ(plot(u"Sheet2"_s, u"A4"_s).firstNotDone(), nullptr);
    const QImage image = pdfprobe::raster(plotted(1), kDpi);
    // 1:100 here: the plan is 40 x 30 mm about (150, 100).
    EXPECT_TRUE(inkAt(image, 210, 130, 90));
    EXPECT_TRUE(inkAt(image, 210, 170, 90));
    EXPECT_FALSE(inkAt(image, 210, 160, 95));
    EXPECT_TRUE(pdfprobe::text(plotted(1)).contains(u"SECOND-SHEET"_s));
}

TEST_F(LayoutPlot, TheDrawingOffersItsLayoutsAndPlotRefusesOthers)
{
    EXPECT_EQ(cad::layoutNames(*m_doc), (QStringList{u"Sheet1"_s, u"Sheet2"_s}));
    const host::CommandOutcome outcome = plot(u"Sheet9"_s, u"A3"_s);
    ASSERT_EQ(outcome.results.size(), 1);
    EXPECT_FALSE(outcome.results[0].done);
    EXPECT_FALSE(QFile::exists(plotted(1)));
}

// The host's preview takes the layout as PLOT's answer does: the title
// block and the viewport's view, not model space; a layout the drawing
// lacks is an error, as it fails the plot.
TEST_F(LayoutPlot, APreviewDrawsTheLayoutItIsAskedFor)
{
    cad::InProcessConnector connector(m_model);
    const host::Attachment attached = connector.attach();
    ASSERT_TRUE(attached.app);
    const auto doc = attached.app->Documents()->Item(host::Variant(qint32(0)));
    EXPECT_EQ(doc->Layouts(), (QStringList{u"Sheet1"_s, u"Sheet2"_s}));
    // The paper at 1:1, model space at 1:50 (as PLOT takes them).
    const auto picture = [&](const QString& layout, double scale) {
        return QImage::fromData(doc->Preview(u"PDF"_s, u"A3"_s, u"acad.ctb"_s, scale, 840, 840, layout));
    };
    const QImage model = picture(QString(), 50);
    const QImage sheet = picture(u"SHEET1"_s, 1);
    ASSERT_EQ(sheet.size(), QSize(840, 594));
    ASSERT_EQ(model.size(), sheet.size());
    // 2 px per mm: the title block's frame 10 mm in, the layer the viewport freezes.
    int frame = 0;
    for (int y = 100; y < 500; ++y)
        for (int x = 17; x <= 23; ++x)
            if (qGray(sheet.pixel(x, y)) < 160) {
                ++frame;
                break;
            }
    EXPECT_GT(frame, 390);
    EXPECT_EQ(pdfprobe::count(sheet, pdfprobe::red), 0);
    EXPECT_GT(pdfprobe::count(model, pdfprobe::red), 0) << "model space shows the frozen layer";
    EXPECT_THROW(picture(u"Sheet9"_s, 1), host::HostError);
}

} // namespace
