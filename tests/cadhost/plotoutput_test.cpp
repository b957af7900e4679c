// Where a plot may write, and what stays when it cannot: output files named
// in the PLOT answers, a cancelled plot, and writes that fail on a full disk
// (made to fail, and on a real small tmpfs).

#include "../common/qtprinters.h"
#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"
#include "config/safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The PLOT answers of plotAnswerText, writing to file.
QString plotToFileText(const QString& file)
{
    // Answer 15 is the N that declines plotting to a file. It becomes Y, and the file's name goes
    // in as the next answer, which makes 19 in all. Skipping empty parts drops the piece after the
    // last CR, which would otherwise become an extra answer.
    QStringList answers = plotAnswerText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:2"),
                                         QStringLiteral("acad.ctb"))
                              .split(u'\r', Qt::SkipEmptyParts);
    answers[15] = QStringLiteral("Y");
    answers.insert(16, file);
    return answers.join(u'\r') + u'\r';
}

// A missing or unreadable file gives the same empty bytes as an empty one, so where the difference
// matters the tests check that the file exists.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held; a short write counts as a failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Uses lstat, so a link is reported as a link and not as its target; 0 means that nothing has this
// name.
mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Sets safefile's fault for one test.
struct Fault
{
    // The function is asked with a stage and a path: an errno value makes that step fail, 0 lets
    // it go on. The destructor takes it out again even when an assertion leaves the test early, so
    // that it cannot reach the next test.
    explicit Fault(std::function<int(safefile::Stage, const QString&)> f) { safefile::setFaultForTests(std::move(f)); }
    ~Fault() { safefile::setFaultForTests(nullptr); }
};

// Each test gets its own tree: drawings/ with a copy of the fixture drawing and plots/ as the plot
// folder. Other files a test needs go beside them, so a stray file in either folder shows up when
// its names are listed.
class PlotOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(drawings()) && QDir().mkpath(folder()));
        // The drawing is a copy: these tests point files and links at it.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"), drawing()));
        // Kept to prove after a plot that the drawing was not touched.
        m_drawingBytes = contents(drawing());
        startHost(folder());
    }
    // Starts again with a new model, plotter and document; FullDisk uses it to move the plot
    // folder after the normal set-up.
    void startHost(const QString& plotFolder)
    {
        m_model = std::make_shared<cad::HostModel>();
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, plotFolder});
        m_doc = cad::openDxfDrawing(*m_model, drawing());
    }
    QString drawings() const { return m_dir.filePath(QStringLiteral("drawings")); }
    QString drawing() const { return m_dir.filePath(QStringLiteral("drawings/plot_frame.dxf")); }
    QString folder() const { return m_dir.filePath(QStringLiteral("plots")); }
    QString copy(int n) const { return QDir(folder()).filePath(QStringLiteral("plot_frame-%1.pdf").arg(n)); }
    QString records() const { return QDir(folder()).filePath(QStringLiteral("plots.tsv")); }
    QStringList recordLines() const
    {
        // No records file counts as no lines, so a test can take the number before the first plot.
        return QString::fromUtf8(contents(records())).split(u'\n', Qt::SkipEmptyParts);
    }
    // Every name in a folder, hidden ones (temporary files) included.
    static QStringList namesIn(const QString& path)
    {
        // System is needed for pipes and links to nothing, which QDir leaves out otherwise.
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString lastLog() const { return m_model->commandLog.isEmpty() ? QString() : m_model->commandLog.last().text; }
    void plotToFolder() { cad::runCommandText(*m_model, m_doc, plotAnswerText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:2"), QStringLiteral("acad.ctb"))); }
    // For calling the plotter directly, which gives its return value and message without the
    // command line in between. An empty file name means a plot to the folder only.
    cadcmd::PlotJob job(const QString& file = {}) const
    {
        cadcmd::PlotJob j;
        j.setup.device = QStringLiteral("PDF");
        j.setup.paper = QStringLiteral("A3");
        j.outputFile = file;
        return j;
    }

    // Destroyed last, after the document and the plotter that work in it.
    QTemporaryDir m_dir;
    QByteArray m_drawingBytes;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cad::Document> m_doc;
};

struct RefusedFile
{
    const char* name;
    // Puts in place whatever the case needs, then returns the name to type as the answer.
    std::function<QString(const QString& dir, const QString& drawing)> make; // the answer
    // In it %1 stands for the test's folder and %2 for the drawing's path.
    QString reason;
};

// Each case sends PLOT a name that must be refused, then checks that nothing changed on disk apart
// from one new line in the records. The cases share one folder and run in order: the link to a
// pipe points at the pipe made by the case before it.
TEST_F(PlotOutput, FilesThatAreNoPlotsToBeAreRefusedAndLeftAsTheyWere)
{
    const QString other = m_dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    const RefusedFile cases[] = {
        {"the open drawing", [](const QString&, const QString& d) { return d; },
         QStringLiteral("the name is a drawing's")},
        {"the open drawing, by its name alone", [](const QString&, const QString&) { return QStringLiteral("plot_frame.dxf"); },
         QStringLiteral("the name is a drawing's")},
        {"a new file named as a drawing", [](const QString& o, const QString&) { return o + QStringLiteral("/new.DXF"); },
         QStringLiteral("the name is a drawing's")},
        {"a backup", [](const QString& o, const QString&) { return o + QStringLiteral("/plot_frame.Bak"); },
         QStringLiteral("the name is a drawing's")},
        {"a link to the drawing",
         [](const QString& o, const QString& d) {
             // The name ends in .pdf, so only following the link shows that it leads to the
             // drawing.
             QFile::link(d, o + QStringLiteral("/link.pdf"));
             return o + QStringLiteral("/link.pdf");
         },
         QStringLiteral("a link to the drawing file %2")},
        {"the drawing under another name (hard link)",
         [](const QString& o, const QString& d) {
             ::link(QFile::encodeName(d).constData(), QFile::encodeName(o + QStringLiteral("/same.pdf")).constData());
             // A hard link is a regular file with a harmless name; only comparing the file's
             // identity with the drawing's gives it away.
             return o + QStringLiteral("/same.pdf");
         },
         QStringLiteral("it is the drawing %2")},
        {"a copy of a drawing without its extension",
         [](const QString& o, const QString& d) {
             // A separate file with another extension: neither name nor identity helps here, only
             // its content.
             QFile::copy(d, o + QStringLiteral("/notes.txt"));
             return o + QStringLiteral("/notes.txt");
         },
         QStringLiteral("the file holds a drawing")},
        {"a drawing that starts with a byte order mark and comments",
         [](const QString& o, const QString& d) {
             // Puts a byte order mark and two pairs of group code 999, a DXF comment, before the
             // drawing's own first pair. The check of the content has to skip them to recognise
             // the drawing.
             QFile in(d);
             QFile out(o + QStringLiteral("/commented.txt"));
             if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                 out.write("\xEF\xBB\xBF" "999\r\nsaved by hand\r\n999\r\n\r\n" + in.readAll());
             return o + QStringLiteral("/commented.txt");
         },
         QStringLiteral("the file holds a drawing")},
        {"a pipe",
         [](const QString& o, const QString&) {
             ::mkfifo(QFile::encodeName(o + QStringLiteral("/pipe.pdf")).constData(), 0600);
             return o + QStringLiteral("/pipe.pdf");
         },
         QStringLiteral("a pipe")},
        {"a link to a pipe",
         [](const QString& o, const QString&) {
             QFile::link(o + QStringLiteral("/pipe.pdf"), o + QStringLiteral("/pipelink.pdf"));
             return o + QStringLiteral("/pipelink.pdf");
         },
         QStringLiteral("a link to a pipe")},
        {"a device", [](const QString&, const QString&) { return QStringLiteral("/dev/null"); },
         QStringLiteral("a device")},
        {"a folder", [](const QString& o, const QString&) { return o; }, QStringLiteral("a folder")},
        {"a link to nothing",
         [](const QString& o, const QString&) {
             // The target is never created. Writing through such a link would create a file in a
             // place the answer does not show.
             QFile::link(o + QStringLiteral("/gone.pdf"), o + QStringLiteral("/dangling.pdf"));
             return o + QStringLiteral("/dangling.pdf");
         },
         QStringLiteral("a link to nothing")},
        {"a file in no folder", [](const QString& o, const QString&) { return o + QStringLiteral("/none/x.pdf"); },
         QStringLiteral("no folder %1/none")},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the names are listed below, so the files it makes count as being there
        // already.
        const QString answer = c.make(other, drawing());
        // A bare name is taken to lie beside the drawing, and the expected message gives the full
        // path.
        const QString path = QFileInfo(answer).isAbsolute() ? answer : drawings() + u'/' + answer;
        const QStringList before = namesIn(other);
        // Only regular files are read: opening a pipe would wait for a writer that never comes.
        const QByteArray bytes = typeOf(path) == S_IFREG ? contents(path) : QByteArray();
        const mode_t type = typeOf(path);
        const qsizetype lines = recordLines().size();

        cad::runCommandText(*m_model, m_doc, plotToFileText(answer));
        // Not done with arg(), which fills the lowest marker present: a reason that has only %2
        // would get the folder instead of the drawing.
        const QString reason = QString(c.reason).replace(QStringLiteral("%1"), other).replace(QStringLiteral("%2"), drawing());
        EXPECT_EQ(lastLog(), QStringLiteral("[plot_frame.dxf] Plot failed: cannot plot to %1: %2").arg(path, reason));
        EXPECT_EQ(typeOf(path), type);
        if (type == S_IFREG) {
            EXPECT_EQ(contents(path), bytes);
        }
        // No new name also means that no temporary file was left behind.
        EXPECT_EQ(namesIn(other), before);
        EXPECT_EQ(contents(drawing()), m_drawingBytes);
        EXPECT_EQ(namesIn(drawings()), QStringList{QStringLiteral("plot_frame.dxf")});
        // A refused plot is recorded as well, with exactly one line.
        ASSERT_EQ(recordLines().size(), lines + 1);
        EXPECT_TRUE(recordLines().last().contains(QStringLiteral("\tfailed: cannot plot to ")));
        EXPECT_FALSE(QFile::exists(copy(1)));
    }
}

// The counterpart of the refusals: a new name and an old file that is no drawing are both
// accepted.
TEST_F(PlotOutput, NewFileOrAnOldPlotIsWrittenAsAPdf)
{
    // A bare name lands beside the drawing.
    cad::runCommandText(*m_model, m_doc, plotToFileText(QStringLiteral("sheet.pdf")));
    const QString sheet = drawings() + QStringLiteral("/sheet.pdf");
    // An entity that cannot be drawn is named in the message but does not fail the plot.
    EXPECT_EQ(lastLog(), QStringLiteral("[plot_frame.dxf] Plot sent: written to %1; not drawn: 3DSOLID \u00d71").arg(sheet));
    const QSizeF page = pdfprobe::pageSizeMm(sheet);
    EXPECT_NEAR(page.width(), 420, 0.5);
    EXPECT_NEAR(page.height(), 297, 0.5);
    EXPECT_TRUE(pdfprobe::text(sheet).contains(QStringLiteral("図面タイトル テスト")));
    ASSERT_EQ(recordLines().size(), 1);
    // The last two fields are the result and the path of the written file.
    EXPECT_TRUE(recordLines().last().endsWith(QStringLiteral("\twritten to %1\t%1").arg(sheet)));

    // An older file (reached through a link) is replaced; the link stays.
    const QString old = m_dir.filePath(QStringLiteral("old.pdf"));
    const QString link = m_dir.filePath(QStringLiteral("latest.pdf"));
    ASSERT_TRUE(writeBytes(old, "last week's plot"));
    ASSERT_TRUE(QFile::link(old, link));
    cad::runCommandText(*m_model, m_doc, plotToFileText(link));
    // The message names the file behind the link, the one really written.
    EXPECT_EQ(lastLog(), QStringLiteral("[plot_frame.dxf] Plot sent: written to %1; not drawn: 3DSOLID \u00d71").arg(old));
    EXPECT_TRUE(contents(old).startsWith("%PDF-"));
    // Replacing the link itself would have left the old plot as it was and turned latest.pdf into
    // a separate file.
    EXPECT_EQ(typeOf(link), S_IFLNK);
    EXPECT_EQ(contents(drawing()), m_drawingBytes);
}

TEST_F(PlotOutput, CancelledPlotSendsAndWritesNothing)
{
    const std::atomic<bool> cancel{true};
    const QString file = m_dir.filePath(QStringLiteral("out.pdf"));
    // Once to the plot folder and once to a named file, as both ways must obey the flag.
    for (cadcmd::PlotJob j : {job(), job(file)}) {
        j.cancel = &cancel;
        QString message;
        // Starts as the opposite of what is expected, so the check depends on the plotter's
        // answer.
        bool ok = true;
        // As cadhost runs it: on a worker thread.
        std::thread worker([&] { ok = m_model->plotter->plot(*m_doc, j, &message); });
        worker.join();
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, QStringLiteral("cancelled"));
    }
    // Not even plots.tsv is there: unlike a failed plot, a cancelled one is not recorded.
    EXPECT_EQ(namesIn(folder()), QStringList());
    EXPECT_FALSE(QFile::exists(file));
}

// Runs the whole plot away from the main thread, with a flag that stays unset. Both the text and
// the red lines are checked, so a page that lost its fonts on the worker would be noticed.
TEST_F(PlotOutput, PlotOnAWorkerThreadDrawsItsTexts)
{
    const std::atomic<bool> cancel{false};
    cadcmd::PlotJob j = job();
    j.cancel = &cancel;
    QString message;
    bool ok = false;
    std::thread worker([&] { ok = m_model->plotter->plot(*m_doc, j, &message); });
    worker.join();
    ASSERT_TRUE(ok) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("written to %1; not drawn: 3DSOLID \u00d71").arg(copy(1)));
    EXPECT_TRUE(pdfprobe::text(copy(1)).contains(QStringLiteral("図面タイトル テスト")));
    EXPECT_GT(pdfprobe::count(pdfprobe::raster(copy(1), 100), pdfprobe::red), 100);
}

struct FailedWrite
{
    const char* name;
    safefile::Stage stage;
    // A key and not a path, because the temporary folder is known only when the test runs.
    const char* file;  // the name that fails: "copy", "records" or "output"
    QString message;   // %1: the failing path; %2: the copy's path; %3 the records' path
};

// Fails one step of one file at a time and checks that the earlier plot, its record and the old
// output file keep their bytes. The plotter must fail as a whole: when the record cannot be
// written, no new copy may stay in the folder either.
TEST_F(PlotOutput, FailedWriteFailsThePlotAndKeepsWhatWasThere)
{
    const QString output = m_dir.filePath(QStringLiteral("out.pdf"));
    const QString enospc = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const FailedWrite cases[] = {
        {"the copy's bytes", safefile::Stage::Write, "copy",
         QStringLiteral("cannot write %1: ") + enospc},
        {"the copy's sync", safefile::Stage::Sync, "copy", QStringLiteral("cannot write %1: ") + enospc},
        {"the copy's rename", safefile::Stage::Rename, "copy", QStringLiteral("cannot write %1: ") + enospc},
        {"the record", safefile::Stage::Write, "records",
         QStringLiteral("not written: the plot could not be recorded: cannot write %1: ") + enospc},
        {"the record's sync", safefile::Stage::Sync, "records",
         QStringLiteral("not written: the plot could not be recorded: cannot write %1: ") + enospc},
        {"the output file", safefile::Stage::Write, "output", QStringLiteral("cannot write %1: ") + enospc},
    };
    for (const FailedWrite& c : cases) {
        SCOPED_TRACE(c.name);
        // What was there before: a plot in the folder and its record; an output file.
        ASSERT_TRUE(QDir(folder()).removeRecursively() && QDir().mkpath(folder()));
        // A real plot made before the fault is set. It takes number 1, so the plot that fails
        // would be number 2.
        plotToFolder();
        ASSERT_TRUE(QFile::exists(copy(1))) << lastLog().toStdString();
        ASSERT_TRUE(writeBytes(output, "the plot before"));
        const QByteArray copyBefore = contents(copy(1));
        const QByteArray recordsBefore = contents(records());
        const QString file = c.file == std::string_view("copy") ? copy(2)
                           : c.file == std::string_view("records") ? records() : output;
        // Both stage and path must match, so other writes still work; that is how a failed copy
        // can be recorded. The fault ends with this pass of the loop, before the next case makes
        // its first plot.
        const Fault fault([&](safefile::Stage stage, const QString& path) {
            return stage == c.stage && path == file ? ENOSPC : 0;
        });
        QString message;
        // Only the output case names a file; the others plot to the folder alone.
        const bool ok = m_model->plotter->plot(*m_doc, job(file == output ? output : QString()), &message);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(message.startsWith(QString(c.message).arg(file))) << message.toStdString();
        EXPECT_EQ(contents(copy(1)), copyBefore);
        EXPECT_FALSE(QFile::exists(copy(2)));
        EXPECT_EQ(contents(output), QByteArray("the plot before"));
        // The exact list also rules out temporary files, since hidden names are included.
        EXPECT_EQ(namesIn(folder()), (QStringList{QStringLiteral("plot_frame-1.pdf"), QStringLiteral("plots.tsv")}));
        EXPECT_FALSE(namesIn(m_dir.path()).join(u' ').contains(QStringLiteral(".out.pdf.")));
        // The failed plot is recorded below the old lines, unless the record is what failed.
        const QByteArray recordsAfter = contents(records());
        // Records are only added to: the old lines must still be there, byte for byte, at the
        // start.
        EXPECT_TRUE(recordsAfter.startsWith(recordsBefore));
        if (file == records()) {
            EXPECT_EQ(recordsAfter, recordsBefore);
        } else {
            EXPECT_TRUE(recordsAfter.mid(recordsBefore.size()).contains("\tfailed: cannot write "));
        }
    }
}

// The same on a real file system that is full: needs root (mount), skipped
// without.
class FullDisk : public PlotOutput
{
protected:
    void SetUp() override
    {
        PlotOutput::SetUp();
        m_mount = m_dir.filePath(QStringLiteral("small"));
        ASSERT_TRUE(QDir().mkpath(m_mount));
        // 64 KiB are 16 pages of 4096 bytes, quickly filled and yet enough for the old files.
        // Skipping here also skips the test's body, but TearDown still runs.
        if (::mount("tmpfs", QFile::encodeName(m_mount).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override
    {
        // Only a mount made by this test is undone. It has to happen before m_dir removes the
        // tree, and the detach flag lets it succeed even while a file there is still open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
    }
    // Fills what is left with a file.
    void fill()
    {
        QFile filler(m_mount + QStringLiteral("/filler"));
        // Unbuffered, so each write goes to the disk at once and the first that does not fit is
        // seen by the loop.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    QString m_mount;
    bool m_mounted = false;
};

// Old files are put on a tiny disk, the rest of it is filled, and then both kinds of plot are
// tried. Each must fail and leave the old copy, records and output file whole.
TEST_F(FullDisk, PlotFailsAndTheFolderKeepsItsFilesWhole)
{
    const QString plots = m_mount + QStringLiteral("/plots");
    ASSERT_TRUE(QDir().mkpath(plots));
    const QByteArray oldCopy = "%PDF-1.4 an older plot\n";
    // A whole page of records: the next line needs a page the disk no longer has.
    const QByteArray line = "2024-01-01T00:00:00\t/d/a.dxf\tPDF\tA3\t\tfit\tlimits\twritten to x\tx";
    // Padded to 4095 bytes plus the line end, which is exactly 4096. With a shorter file the new
    // record could fit into the rest of its page and be written after all.
    const QByteArray oldRecords = line + QByteArray(4095 - line.size(), ' ') + '\n';
    const QString output = m_mount + QStringLiteral("/out.pdf");
    ASSERT_TRUE(writeBytes(plots + QStringLiteral("/plot_frame-1.pdf"), oldCopy));
    ASSERT_TRUE(writeBytes(plots + QStringLiteral("/plots.tsv"), oldRecords));
    ASSERT_TRUE(writeBytes(output, oldCopy));
    startHost(plots);
    // Comes last, since the old files above need room themselves.
    fill();

    plotToFolder();
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Two failures in one message: the copy could not be written, and neither could the record of
    // that failure, which is added in brackets.
    EXPECT_EQ(lastLog(), QStringLiteral("[plot_frame.dxf] Plot failed: cannot write %1/plot_frame-2.pdf: %2 "
                                        "(not recorded: cannot write %1/plots.tsv: %2)")
                             .arg(plots, full));
    cad::runCommandText(*m_model, m_doc, plotToFileText(output));
    EXPECT_TRUE(lastLog().startsWith(QStringLiteral("[plot_frame.dxf] Plot failed: cannot write %1: ").arg(output)))
        << lastLog().toStdString();

    EXPECT_EQ(contents(plots + QStringLiteral("/plot_frame-1.pdf")), oldCopy);
    EXPECT_EQ(contents(plots + QStringLiteral("/plots.tsv")), oldRecords);
    EXPECT_EQ(contents(output), oldCopy);
    // The plot that failed leaves neither a second copy nor a temporary file, which on a full disk
    // would go on taking up space.
    EXPECT_EQ(namesIn(plots), (QStringList{QStringLiteral("plot_frame-1.pdf"), QStringLiteral("plots.tsv")}));
    EXPECT_EQ(namesIn(m_mount), (QStringList{QStringLiteral("filler"), QStringLiteral("out.pdf"), QStringLiteral("plots")}));
}

} // namespace
