// Plots to a printer of a private CUPS scheduler that fail after the PDF
// was rendered: the copy in the plot folder or its record cannot be
// written, or the host quits. Nothing may print then, and the plot says
// what became of its job.

#include "../common/qtprinters.h"
#include "hostplotter.h"
#include "privatecups.h"

#include "cadhost/dxfload.h"
#include "config/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cups/cups.h>
#include <map>

namespace {

const QString kPrinter = QStringLiteral("TestPDF");

// Every job the printer has had, by id, with its state.
std::map<int, ipp_jstate_t> jobStates()
{
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of every user, and CUPS_WHICHJOBS_ALL includes finished and
    // cancelled ones, which the tests need to see. A failed query returns -1, which leaves the map
    // empty.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kPrinter.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    std::map<int, ipp_jstate_t> states;
    for (int i = 0; i < n; ++i)
        states[jobs[i].id] = jobs[i].state;
    cupsFreeJobs(n, jobs);
    return states;
}

// Takes the digits after the first "job ", ending at a space or a semicolon: "as job 12; not
// drawn" gives 12. Without a job the result is 0, which is no valid CUPS id, so the tests can
// check for a number above 0.
int jobIn(const QString& message)
{
    const qsizetype at = message.indexOf(QStringLiteral("job "));
    return at < 0 ? 0 : message.mid(at + 4).section(u' ', 0, 0).section(u';', 0, 0).toInt();
}

// A missing file and an empty one both give an empty array.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Installs a hook that is asked at each stage of a file being written: an errno value makes that
// stage fail, 0 lets it go on. The hook is shared by the whole process, so the destructor clears
// it even when an ASSERT leaves the test early.
struct Fault
{
    explicit Fault(std::function<int(safefile::Stage, const QString&)> f) { safefile::setFaultForTests(std::move(f)); }
    ~Fault() { safefile::setFaultForTests(nullptr); }
};

// These tests call plot() directly, without the command, and compare its message with what CUPS
// and the plot folder show afterwards. The scheduler is shared, so its job history grows from test
// to test: a job is looked up by the id in the message, or the history is compared before and
// after.
class CupsPlotFailure : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { cups = new PrivateCups({kPrinter}); }
    static void TearDownTestSuite() { delete cups; }
    void SetUp() override
    {
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
        m_model = std::make_shared<cad::HostModel>();
        m_plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, m_dir.path()});
        m_doc = cad::openDxfDrawing(*m_model, QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"));
        m_job.setup.device = kPrinter;
        m_job.setup.paper = QStringLiteral("A3");
        // The job holds a pointer to the flag, so a fault hook can raise it while plot() is
        // running.
        m_job.cancel = &m_cancel;
    }
    QString records() const { return m_dir.filePath(QStringLiteral("plots.tsv")); }
    // The folder is new for each test, so the first plot of the drawing gets number 1.
    QString copy() const { return m_dir.filePath(QStringLiteral("plot_frame-1.pdf")); }

    static inline PrivateCups* cups = nullptr;
    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cadplot::HostPlotter> m_plotter;
    std::shared_ptr<cad::Document> m_doc;
    std::atomic<bool> m_cancel{false};
    cadcmd::PlotJob m_job;
};

TEST_F(CupsPlotFailure, RecordThatCannotBeWrittenTakesTheHeldJobBack)
{
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Writing the copy still succeeds here. That is why the test also checks that the copy is gone
    // afterwards.
    const Fault fault([&](safefile::Stage stage, const QString& path) {
        return stage == safefile::Stage::Write && path == records() ? ENOSPC : 0;
    });
    QString message;
    EXPECT_FALSE(m_plotter->plot(*m_doc, m_job, &message));
    const int job = jobIn(message);
    ASSERT_GT(job, 0) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("not sent: the plot could not be recorded: cannot write %1: %2; job %3 was cancelled")
                           .arg(records(), full)
                           .arg(job));
    // The scheduler itself is asked. An id it does not know would give state 0, which is not the
    // cancelled state either.
    EXPECT_EQ(jobStates()[job], IPP_JSTATE_CANCELED);
    EXPECT_FALSE(QFile::exists(copy()));
    EXPECT_EQ(contents(records()), QByteArray()) << "no half line";
}

TEST_F(CupsPlotFailure, CopyThatCannotBeWrittenSendsNoJob)
{
    // Jobs of earlier tests are still in the history, so "no job" means an unchanged history, not
    // an empty one.
    const std::map<int, ipp_jstate_t> before = jobStates();
    const Fault fault([&](safefile::Stage stage, const QString& path) {
        // The failure comes at the sync, when the file has already been opened, so there is
        // something to clean up.
        return stage == safefile::Stage::Sync && path == copy() ? ENOSPC : 0;
    });
    QString message;
    EXPECT_FALSE(m_plotter->plot(*m_doc, m_job, &message));
    EXPECT_EQ(message, QStringLiteral("not sent: no copy could be kept: cannot write %1: %2")
                           .arg(copy(), QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_EQ(jobStates(), before);
    EXPECT_FALSE(QFile::exists(copy()));
    // The fault concerns the copy alone, so the record can still be written and must tell of the
    // failure.
    EXPECT_TRUE(contents(records()).contains("\tfailed: not sent: no copy could be kept: "));
}

// The host quits while the plot is handed over: the flag is set while the
// copy is written, the job is then already with CUPS, held.
TEST_F(CupsPlotFailure, PlotCancelledWhileHandedOverTakesItsJobBack)
{
    const Fault fault([&](safefile::Stage stage, const QString& path) {
        // The hook raises the flag and still returns 0. No file operation fails, so the
        // cancellation is the sole reason for the plot to stop.
        if (stage == safefile::Stage::Open && path == copy())
            m_cancel = true;
        return 0;
    });
    QString message;
    EXPECT_FALSE(m_plotter->plot(*m_doc, m_job, &message));
    const int job = jobIn(message);
    ASSERT_GT(job, 0) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("cancelled; job %1 was cancelled").arg(job));
    EXPECT_EQ(jobStates()[job], IPP_JSTATE_CANCELED);
    // Hidden files are listed too, so that a temporary file with a leading dot would be noticed. A
    // cancelled plot leaves no record either.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(CupsPlotFailure, PlotThatWentThroughIsReleased)
{
    QString message;
    ASSERT_TRUE(m_plotter->plot(*m_doc, m_job, &message)) << message.toStdString();
    const int job = jobIn(message);
    // What could not be drawn is named in the message, but the plot still counts as sent.
    EXPECT_EQ(message, QStringLiteral("sent to %1 as job %2; not drawn: 3DSOLID \u00d71").arg(kPrinter).arg(job));
    // The job may be waiting, printing or done by the time the scheduler is asked, so the test
    // rules out two states and does not expect a particular one.
    EXPECT_NE(jobStates()[job], IPP_JSTATE_HELD);
    EXPECT_NE(jobStates()[job], IPP_JSTATE_CANCELED);
    EXPECT_TRUE(contents(records()).contains("\tsent to TestPDF as job "));
}

} // namespace
