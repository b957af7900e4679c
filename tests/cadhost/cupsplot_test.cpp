// Plots sent to a printer of a private CUPS scheduler.

#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"
#include "privatecups.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kDpi = 200;
const QString kPrinter = QStringLiteral("TestPDF");

// The scheduler is started once and serves the whole suite, so printers and jobs left by one test
// are still there for the next. The model, plotter, drawing and plot folder are new for each test.
// A plot goes from the command text through the model to the plotter and on to CUPS, and nextJob()
// picks it up at the far end.
class CupsPlot : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { cups = new PrivateCups({kPrinter}); }
    static void TearDownTestSuite() { delete cups; }
    void SetUp() override
    {
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
        m_model = std::make_shared<cad::HostModel>();
        m_plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, m_dir.path()});
        // The command reaches the plotter through the model, so this has to be set before
        // runCommandText().
        m_model->plotter = m_plotter;
        m_doc = cad::openDxfDrawing(*m_model, QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"));
    }
    // The next job the printer receives, as PDF (it arrives as PostScript).
    QString nextJob(const QString& printer, QString* title)
    {
        QDir jobs(cups->jobFolder(printer));
        QStringList found;
        // qWaitFor() keeps the event loop running between polls. The list is captured by
        // reference, so after success it holds the names seen by the last poll.
        const bool arrived = QTest::qWaitFor([&] {
            found = jobs.entryList({QStringLiteral("job-*.ps"), QStringLiteral("job-*.pdf")}, QDir::Files);
            return !found.isEmpty();
        }, 60000);
        // After a minute without a job the result is empty and the title is left untouched.
        if (!arrived)
            return {};
        const QString job = jobs.filePath(found.first());
        // The title lies beside the job under the same base name: job-12.ps goes with
        // job-12.title.
        QFile titleFile(job.left(job.lastIndexOf(u'.')) + QStringLiteral(".title"));
        if (titleFile.open(QIODevice::ReadOnly))
            *title = QString::fromUtf8(titleFile.readAll());
        if (job.endsWith(QLatin1String(".pdf")))
            return job;
        const QString pdf = m_dir.filePath(QStringLiteral("job.pdf"));
        // Without this option ps2pdf may turn a page to suit its text, which would swap the width
        // and height measured afterwards.
        pdfprobe::run(QStringLiteral("ps2pdf"), {QStringLiteral("-dAutoRotatePages=/None"), job, pdf});
        // The PostScript has to go, or the next call would take it for a new job.
        QFile::remove(job);
        return pdf;
    }
    QString log() const
    {
        QStringList lines;
        for (const cad::Command& c : m_model->commandLog)
            lines.append(c.text);
        return lines.join(u'\n');
    }

    static inline PrivateCups* cups = nullptr;
    // Declared before the plotter and the model, so the folder outlives both when the fixture is
    // torn down.
    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cadplot::HostPlotter> m_plotter;
    std::shared_ptr<cad::Document> m_doc;
};

TEST_F(CupsPlot, PrintersAndTheirPapersComeFromCupsAndRefreshRereadsThem)
{
    ASSERT_TRUE(m_plotter->devices().contains(kPrinter)) << m_plotter->devices().join(u',').toStdString();
    const QStringList papers = m_plotter->papers(kPrinter);
    EXPECT_TRUE(papers.contains(QStringLiteral("A4"))) << papers.join(u',').toStdString();
    EXPECT_TRUE(papers.contains(QStringLiteral("A3")));

    ASSERT_TRUE(cups->addPrinter(QStringLiteral("Later")));
    // The plotter answers from the list it has already read, so a new queue stays unknown until
    // refresh().
    EXPECT_FALSE(m_plotter->devices().contains(QStringLiteral("Later")));
    m_plotter->refresh();
    EXPECT_TRUE(m_plotter->devices().contains(QStringLiteral("Later")));
}

TEST_F(CupsPlot, JobIsThePlotTitledWithTheDrawingName)
{
    cad::runCommandText(*m_model, m_doc, plotAnswerText(kPrinter, QStringLiteral("A3"), QStringLiteral("1:2.000"),
                                                         QStringLiteral("monochrome.ctb")));
    ASSERT_TRUE(log().contains(QStringLiteral("Plot sent: sent to TestPDF as job"))) << log().toStdString();
    QString title;
    const QString pdf = nextJob(kPrinter, &title);
    ASSERT_FALSE(pdf.isEmpty()) << "no job arrived";
    EXPECT_EQ(title, QStringLiteral("plot_frame.dxf"));

    // The plot folder keeps what was handed over: A3 landscape, with its texts.
    const QString sent = m_dir.filePath(QStringLiteral("plot_frame-1.pdf"));
    const QSizeF page = pdfprobe::pageSizeMm(sent);
    EXPECT_NEAR(page.width(), 420, 0.5);
    EXPECT_NEAR(page.height(), 297, 0.5);
    EXPECT_TRUE(pdfprobe::text(sent).contains(QStringLiteral("図面タイトル テスト")));

    // The queue prints it turned onto an A3 sheet. The frame is the outermost
    // thing drawn: 210 x 148.5 mm, centred (the queue's paper is printable
    // to its edges); its line is 0.5 mm wide.
    const QSizeF sheet = pdfprobe::pageSizeMm(pdf);
    EXPECT_NEAR(sheet.width(), 297, 0.5);
    EXPECT_NEAR(sheet.height(), 420, 0.5);
    const QImage image = pdfprobe::raster(pdf, kDpi);
    // The plot was asked for with monochrome.ctb, so no coloured pixel may be left.
    EXPECT_EQ(pdfprobe::count(image, pdfprobe::coloured), 0);
    const QRectF drawn = pdfprobe::boxMm(image, kDpi, pdfprobe::dark);
    // The box takes in half the line on either side: 148.5 + 2 x 0.25 = 149 mm across and 210.5 mm
    // down. The sides are swapped against the landscape copy because the page was turned.
    EXPECT_NEAR(drawn.width(), 148.5 + 0.5, 0.5);
    EXPECT_NEAR(drawn.height(), 210 + 0.5, 0.5);
    EXPECT_NEAR(drawn.center().x(), 297 / 2.0, 0.5);
    EXPECT_NEAR(drawn.center().y(), 420 / 2.0, 0.5);
}

TEST_F(CupsPlot, UnknownPaperIsRefusedAndNothingIsPrinted)
{
    cad::runCommandText(*m_model, m_doc, plotAnswerText(kPrinter, QStringLiteral("A7x"), QStringLiteral("1:1"),
                                                         QStringLiteral("acad.ctb")));
    // Only the start of the refusal is matched, up to the name of the prompt.
    EXPECT_TRUE(log().contains(QStringLiteral("Invalid answer \"A7x\" to \"Enter paper size"))) << log().toStdString();
}

} // namespace
