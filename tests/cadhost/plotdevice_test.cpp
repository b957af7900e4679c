// Plots of a fixture drawing through the host's command line and
// PlotToDevice, on the built-in "PDF" device of a plot folder.

#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One pixel is 25.4 / 200 = 0.127 mm, well inside the 0.5 mm tolerance of the position checks.
constexpr int kDpi = 200;

// Gives each test a host with the fixture drawing open and a plotter that writes into a temporary
// folder. The first plot lands in plot_frame-1.pdf, and plots.tsv gets a line for each attempt,
// whether it succeeds or fails.
class PdfDevicePlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_model = std::make_shared<cad::HostModel>();
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, m_dir.path()});
        m_doc = cad::openDxfDrawing(*m_model, QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"));
    }
    QString plotted(int n) const { return m_dir.filePath(QStringLiteral("plot_frame-%1.pdf").arg(n)); }
    QStringList tsvLines() const
    {
        QFile f(m_dir.filePath(QStringLiteral("plots.tsv")));
        // A file that is not there reads as no lines.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }
    QString log() const
    {
        QStringList lines;
        for (const cad::Command& c : m_model->commandLog)
            lines.append(c.text);
        return lines.join(u'\n');
    }

    // Declared first and so destroyed last: the folder outlives the model and its plotter.
    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cad::Document> m_doc;
};

TEST_F(PdfDevicePlot, FrameSitsWhereScaleAndCentringPutIt)
{
    cad::runCommandText(*m_model, m_doc, plotAnswerText(QStringLiteral("PDF"), QStringLiteral("A3"),
                                                         QStringLiteral("1:2.000"), QStringLiteral("acad.ctb")));
    ASSERT_TRUE(QFile::exists(plotted(1))) << log().toStdString();
    const QSizeF page = pdfprobe::pageSizeMm(plotted(1));
    EXPECT_NEAR(page.width(), 420, 0.5) << "A3 landscape";
    EXPECT_NEAR(page.height(), 297, 0.5);

    // 420 x 297 drawing units at 1:2 make 210 x 148.5 mm, centred on the sheet
    // (this device prints to the edges). The frame's line is 0.5 mm wide.
    const QImage image = pdfprobe::raster(plotted(1), kDpi);
    const QRectF frame = pdfprobe::boxMm(image, kDpi, pdfprobe::red);
    // (420 - 210) / 2 = 105 and 105 + 210 = 315; downwards (297 - 148.5) / 2 = 74.25 and 74.25 +
    // 148.5 = 222.75. Half of the line's width, 0.25 mm, lies outside each edge.
    EXPECT_NEAR(frame.left(), 105 - 0.25, 0.5);
    EXPECT_NEAR(frame.right(), 315 + 0.25, 0.5);
    EXPECT_NEAR(frame.top(), 74.25 - 0.25, 0.5);
    EXPECT_NEAR(frame.bottom(), 222.75 + 0.25, 0.5);
    EXPECT_EQ(pdfprobe::count(image, pdfprobe::yellow), 0) << "the layer that is off is drawn";

    const QString text = pdfprobe::text(plotted(1));
    EXPECT_TRUE(text.contains(QStringLiteral("図面タイトル テスト"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("一行目"))) << text.toStdString();

    const QStringList tsv = tsvLines();
    ASSERT_EQ(tsv.size(), 1);
    const QStringList fields = tsv[0].split(u'\t');
    ASSERT_EQ(fields.size(), 9) << tsv[0].toStdString();
    // Field 0 is the time and is not compared. The scale was answered as 1:2.000 but is recorded
    // in its short form.
    EXPECT_EQ(fields.mid(1, 7), (QStringList{m_doc->path, QStringLiteral("PDF"), QStringLiteral("A3"),
                                             QStringLiteral("acad.ctb"), QStringLiteral("1:2"),
                                             QStringLiteral("limits"), QStringLiteral("written to ") + plotted(1)}));
    EXPECT_EQ(fields[8], plotted(1));
}

TEST_F(PdfDevicePlot, MonochromeLeavesNoColourAndWrittenAttributesShow)
{
    // Changed in the open document and not in the file, so the plot has to take the attribute's
    // text from the model.
    m_doc->modelSpace[4].attributes[0].text = QStringLiteral("書き換えた表題");
    cad::runCommandText(*m_model, m_doc, plotAnswerText(QStringLiteral("PDF"), QStringLiteral("A4"),
                                                         QStringLiteral("1:2"), QStringLiteral("monochrome.ctb")));
    ASSERT_TRUE(QFile::exists(plotted(1))) << log().toStdString();
    const QImage image = pdfprobe::raster(plotted(1), kDpi);
    // Greys from smoothed edges are allowed, colours are not. The count of dark pixels below shows
    // that the page is not simply blank.
    EXPECT_EQ(pdfprobe::count(image, pdfprobe::coloured), 0);
    EXPECT_GT(pdfprobe::count(image, pdfprobe::dark), 1000);
    EXPECT_TRUE(pdfprobe::text(plotted(1)).contains(QStringLiteral("書き換えた表題")));
}

// Plots through the object model instead of the command line: the settings are made on the
// configuration added first, and PlotToDevice is given only the device's name. A failure comes
// back as false and is explained in the command log.
TEST_F(PdfDevicePlot, PlotToDeviceUsesConfigurationZeroAndSaysWhenItFails)
{
    auto app = cad::makeApplication(m_model);
    auto doc = app->ActiveDocument();
    auto config = doc->PlotConfigurations()->Add(QStringLiteral("TEST"), host::Variant(qint32(0)));
    config->setConfigName(QStringLiteral("PDF"));
    config->setCanonicalMediaName(QStringLiteral("A3"));
    config->setStyleSheet(QStringLiteral("monochrome.ctb"));
    config->setPlotType(1);
    config->setCenterPlot(true);
    config->setUseStandardScale(false);
    // The same 1:2 as in the command line test, so the frame must again be centred on the sheet,
    // at 210 and 148.5 mm.
    config->SetCustomScale(1.0, 2.0);
    EXPECT_EQ(doc->Plot()->PlotToDevice(host::Variant(QStringLiteral("PDF"))), host::Variant(true)) << log().toStdString();
    ASSERT_TRUE(QFile::exists(plotted(1)));
    // The monochrome table turns the red frame black, so it is looked for by darkness.
    const QRectF frame = pdfprobe::boxMm(pdfprobe::raster(plotted(1), kDpi), kDpi, pdfprobe::dark);
    EXPECT_NEAR(frame.center().x(), 210, 0.5);
    EXPECT_NEAR(frame.center().y(), 148.5, 0.5);

    config->setCanonicalMediaName(QStringLiteral("Nosuch"));
    EXPECT_EQ(doc->Plot()->PlotToDevice(host::Variant(QStringLiteral("PDF"))), host::Variant(false));
    EXPECT_EQ(doc->Plot()->PlotToDevice(host::Variant(QStringLiteral("NoPrinter"))), host::Variant(false));
    // A failed plot leaves no PDF.
    EXPECT_FALSE(QFile::exists(plotted(2)));
    // One entry for the plot that worked and one for each of the two that failed; entry 0 is the
    // success.
    ASSERT_EQ(m_model->commandLog.size(), 3);
    EXPECT_EQ(m_model->commandLog[1].text,
              QStringLiteral("[plot_frame.dxf] PlotToDevice failed: the device \"PDF\" has no paper \"Nosuch\""));
    EXPECT_TRUE(m_model->commandLog[2].text.contains(QStringLiteral("no plot device \"NoPrinter\"")));
    // The failures are recorded in plots.tsv too.
    EXPECT_EQ(tsvLines().size(), 3);
}

} // namespace
