// What `tarnwick plot`, `plot --dry-run --preview` and `export` write, run
// as the real program against cadhost on a private bus serving copies of
// the sample drawings: targets that are or lead to a drawing are refused
// before anything is plotted; a set run's temporary sheets go away when the
// run is stopped or killed; a set with failed sheets leaves a complete one
// as it was; previews draw the layout asked for.

#include "../cadhost/blockdrawing.h"
#include "cli/table.h"
#include "filebytes.h"
#include "privatebus.h"
#include "programrun.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

int pdfPages(const QString& path)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {path});
    if (!info.waitForFinished(30000))
        return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// cadhost serving copies of the sample drawings (and any extra ones) with a
// plot folder; the program a copy in the test's folder, with a HOME, a
// temporary folder and a state folder of its own there.
class WriteTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        drawings = dir.filePath(u"drawings"_s);
        plotDir = dir.filePath(u"plots"_s);
        tmp = dir.filePath(u"tmp"_s);
        for (const QString& folder : {drawings, plotDir, tmp, dir.filePath(u"home"_s), dir.filePath(u"state"_s),
                                      dir.filePath(u"run"_s)})
            ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(dir.filePath(u"run"_s)).constData(), 0700);
        const QDir samples(QStringLiteral(EXAMPLES_DIR "/drawings"));
        for (const QString& name : samples.entryList({u"*.dxf"_s}, QDir::Files, QDir::Name)) {
            ASSERT_TRUE(QFile::copy(samples.filePath(name), drawing(name)));
            opened << drawing(name);
        }
        QFile::copy(QStringLiteral(TARNWICK_BIN), dir.filePath(u"tarnwick"_s));
        QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s));
    }
    void startHost(const QStringList& options = {})
    {
        cadhost.process().setProcessEnvironment(environment());
        ASSERT_TRUE(cadhost.start(bus.address(), QStringList{u"--plot-dir"_s, plotDir} + options + opened))
            << cadhost.errorOutput().toStdString();
        const ProgramRun list = run({u"list"_s});
        ASSERT_EQ(list.rc, 0) << list.err.toStdString();
        rows = cli::parseTsv(list.out);
        ASSERT_GE(rows.size(), 5);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
        env.insert(u"HOME"_s, dir.filePath(u"home"_s));
        env.insert(u"TMPDIR"_s, tmp);
        env.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"state"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
        return env;
    }
    void start(QProcess& p, const QStringList& args) const
    {
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(dir.path());
        p.start(dir.filePath(u"tarnwick"_s), args);
    }
    ProgramRun run(const QStringList& args) const
    {
        QProcess p;
        start(p, args);
        return finishRun(p, 120000);
    }
    QString drawing(const QString& name) const { return drawings + u'/' + name; }
    // The set runs' temporary folders left in the program's temporary folder.
    QStringList sheetFolders() const { return QDir(tmp).entryList({u"tarnwick-set-*"_s}, QDir::Dirs | QDir::Hidden); }
    bool hostBusy()
    {
        if (!control)
            control = std::make_unique<QDBusConnection>(bus.connect());
        const QDBusMessage reply = control->call(QDBusMessage::createMethodCall(
            u"BricscadApp.AcadApplication"_s, u"/Control"_s, u"com.tarnwick.CadHost.Control"_s, u"Status"_s));
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }
    QHash<QString, QByteArray> drawingBytes() const
    {
        QHash<QString, QByteArray> bytes;
        for (const QString& path : opened)
            bytes.insert(path, fileBytes(path));
        return bytes;
    }

    PrivateBus bus;
    QTemporaryDir dir;
    QString drawings, plotDir, tmp;
    QStringList opened;
    CadHostProcess cadhost;
    QList<QStringList> rows;
    std::unique_ptr<QDBusConnection> control; // for the host's Status
};

const QStringList kChoices = {u"--paper"_s, u"A3"_s, u"--style"_s, u"monochrome.ctb"_s};

struct Refused
{
    const char* what;
    std::function<QStringList(const QString& dir, const QString& drawings)> args; // makes the target too
    QString named; // the file the error names
    QString reason; // and the words of its reason
};

TEST_F(WriteTargets, TargetsThatAreOrLeadToADrawingAreRefusedBeforeAnythingIsPlotted)
{
    startHost();
    const QString previews = dir.filePath(u"previews"_s);
    const Refused cases[] = {
        {"a set PDF named as an open drawing",
         [](const QString&, const QString& d) { return QStringList{u"plot"_s, u"--pdf"_s, d + u"/A-102.dxf"_s} + kChoices; },
         u"A-102.dxf"_s, u"図面の名前です (.dxf)"_s},
        {"a set PDF that is a link to a drawing",
         [](const QString& t, const QString& d) {
             QFile::link(d + u"/A-103.dxf"_s, t + u"/set.pdf"_s);
             return QStringList{u"plot"_s, u"--pdf"_s, t + u"/set.pdf"_s} + kChoices;
         },
         u"set.pdf"_s, u"/A-103.dxf へのリンクです"_s},
        {"a set PDF that is a hard link of an open drawing",
         [](const QString& t, const QString& d) {
             ::link(QFile::encodeName(d + u"/A-101.dxf"_s).constData(), QFile::encodeName(t + u"/same.pdf"_s).constData());
             return QStringList{u"plot"_s, u"--pdf"_s, t + u"/same.pdf"_s} + kChoices;
         },
         u"same.pdf"_s, u"開いている図面 "_s},
        {"a set PDF that is a pipe",
         [](const QString& t, const QString&) {
             ::mkfifo(QFile::encodeName(t + u"/pipe.pdf"_s).constData(), 0600);
             return QStringList{u"plot"_s, u"--pdf"_s, t + u"/pipe.pdf"_s} + kChoices;
         },
         u"pipe.pdf"_s, u"パイプです"_s},
        {"a dry run's set PDF", [](const QString&, const QString& d) {
             return QStringList{u"plot"_s, u"--dry-run"_s, u"--pdf"_s, d + u"/A-105.dxf"_s} + kChoices;
         },
         u"A-105.dxf"_s, u"図面の名前です (.dxf)"_s},
        {"an export over an open drawing",
         [](const QString&, const QString& d) { return QStringList{u"export"_s, d + u"/A-104.dxf"_s}; }, u"A-104.dxf"_s,
         u"図面の名前です (.dxf)"_s},
        {"a preview whose name is a link to the drawing",
         [previews](const QString&, const QString& d) {
             QDir().mkpath(previews);
             QFile::link(d + u"/A-101.dxf"_s, previews + u"/1-A-101.png"_s);
             return QStringList{u"plot"_s, u"--dry-run"_s, u"--preview"_s, previews, u"--printer"_s, u"PDF"_s} + kChoices;
         },
         u"1-A-101.png"_s, u"/A-101.dxf へのリンクです"_s},
    };
    const QHash<QString, QByteArray> before = drawingBytes();
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList args = c.args(dir.path(), drawings);
        const ProgramRun r = run(args);
        EXPECT_EQ(r.rc, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_EQ(drawingBytes(), before) << "no drawing was written";
        EXPECT_EQ(QDir(plotDir).entryList(QDir::Files), QStringList()) << "nothing was plotted";
        if (QFileInfo::exists(previews)) {
            EXPECT_TRUE(QFileInfo(previews + u"/1-A-101.png"_s).isSymLink()) << "the link stays a link";
        }
        EXPECT_EQ(sheetFolders(), QStringList());
    }
    EXPECT_EQ(QDir(previews).entryList({u"*.png"_s}, QDir::Files | QDir::System), QStringList{u"1-A-101.png"_s})
        << "no other preview was drawn";
}

// A run stopped by SIGTERM or SIGINT while the host plots takes its sheets'
// temporary folder with it.
TEST_F(WriteTargets, AStoppedSetRunRemovesItsTemporarySheets)
{
    const QString go = dir.filePath(u"go"_s);
    // Plots are held; the listing's measures on the worker are not.
    startHost({u"--fault"_s, u"hold-plots="_s + go});
    // Lets the host's held work go on, however the case ends.
    struct Release
    {
        QString go;
        ~Release() { QFile(go).open(QIODevice::WriteOnly); }
    };
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QFile::remove(go);
        const Release release{go};
        QProcess p;
        start(p, QStringList{u"plot"_s, u"--pdf"_s, dir.filePath(u"set.pdf"_s)} + kChoices);
        const auto folders = [this] { return QDir(tmp).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostBusy() && folders().size() == 1; }, 60000))
            << "the first sheet is held by the host: " << folders().join(u' ').toStdString();
        // As if sheets had been plotted already.
        const QString folder = tmp + u'/' + folders().value(0);
        QFile sheet(folder + u"/sheet-00001.pdf"_s);
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        sheet.write("%PDF-1.4 a sheet\n");
        sheet.close();

        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(folders(), QStringList());
        EXPECT_FALSE(QFile::exists(dir.filePath(u"set.pdf"_s)));
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hostBusy(); }, 60000));
    }
}

// Folders of runs that were killed outright (their process is gone) are
// removed when the next set run starts; a live run's folder is not.
TEST_F(WriteTargets, TheSheetsOfDeadRunsAreRemovedAtTheNextRun)
{
    startHost();
    QProcess gone;
    gone.start(u"true"_s, {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 dead = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString stale = tmp + u"/tarnwick-set-%1-AbCdEf"_s.arg(dead);
    const QString live = tmp + u"/tarnwick-set-%1-GhIjKl"_s.arg(cadhost.pid());
    for (const QString& folder : {stale, live}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile sheet(folder + u"/sheet-00001.pdf"_s);
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    }
    const ProgramRun r = run(QStringList{u"plot"_s, u"--pdf"_s, dir.filePath(u"set.pdf"_s), u"--rows"_s, u"1"_s} + kChoices);
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live + u"/sheet-00001.pdf"_s));
    EXPECT_EQ(sheetFolders(), QStringList{QFileInfo(live).fileName()});
}

// Each line of a set run says where in the set its sheet is; a run where a
// sheet fails leaves a complete set as it was and writes the sheets that
// plotted beside it, named as partial.
TEST_F(WriteTargets, ASetRunNamesEachSheetsPageAndKeepsACompleteSetWhenSheetsFail)
{
    // A drawing whose plot the host refuses: a block that inserts itself.
    BlockDrawing loop;
    loop.beginBlock(u"LOOP"_s).line(0, 0, 10, 10).insert(u"LOOP"_s, 1, 1).endBlock();
    loop.insert(u"LOOP"_s, 0, 0);
    {
        QFile f(drawing(u"A-100-loop.dxf"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(loop.bytes());
    }
    opened.prepend(drawing(u"A-100-loop.dxf"_s));
    startHost();
    QStringList good;
    for (int r = 1; r < rows.size(); ++r)
        if (rows[r][1] != u"A-100-loop.dxf"_s)
            good << QString::number(r);
    ASSERT_EQ(good.size(), 6);

    const QString set = dir.filePath(u"set.pdf"_s);
    const ProgramRun whole = run(QStringList{u"plot"_s, u"--pdf"_s, set, u"--rows"_s, good.join(u',')} + kChoices);
    ASSERT_EQ(whole.rc, 0) << whole.out.toStdString() << whole.err.toStdString();
    ASSERT_EQ(pdfPages(set), 6);
    for (int page = 1; page <= 6; ++page)
        EXPECT_TRUE(whole.out.contains(u"page %1 of set.pdf"_s.arg(page))) << whole.out.toStdString();
    // The drawings' lines (the commands sent are indented below them) name no temporary sheet.
    for (const QString& line : whole.out.split(u'\n'))
        if (!line.startsWith(u' ')) {
            EXPECT_FALSE(line.contains(u"sheet-0"_s)) << line.toStdString();
            EXPECT_FALSE(line.contains(tmp)) << line.toStdString();
        }

    const QByteArray complete = fileBytes(set);
    const ProgramRun part = run(QStringList{u"plot"_s, u"--pdf"_s, set} + kChoices);
    EXPECT_EQ(part.rc, 1) << part.out.toStdString() << part.err.toStdString();
    EXPECT_EQ(part.out.count(u"\tfailed\t"_s), 1) << part.out.toStdString();
    EXPECT_EQ(fileBytes(set), complete) << "the complete set stays";
    const QString partial = dir.filePath(u"set.partial.pdf"_s);
    EXPECT_EQ(pdfPages(partial), 6);
    EXPECT_TRUE(part.err.contains(partial)) << part.err.toStdString();
    EXPECT_TRUE(part.out.contains(u"PDF: %1 (6 ページ, 一部)"_s.arg(partial))) << part.out.toStdString();
    EXPECT_EQ(sheetFolders(), QStringList());
}

// The rows of a picture between a quarter and three quarters of its height
// with ink within two pixels of the column x.
int inkedRows(const QImage& image, int x)
{
    int n = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.valid(x + dx, y) && qGray(image.pixel(x + dx, y)) < 128) {
                ++n;
                break;
            }
    return n;
}

// A dry run's preview with --layout draws that paper space layout, as the
// real run plots it; a layout the drawing lacks fails that drawing, with or
// without previews, as the real run would.
TEST_F(WriteTargets, APreviewDrawsTheLayoutAskedFor)
{
    const QString layouts = drawing(u"layouts.dxf"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(LAYOUT_FIXTURES "/layouts.dxf"), layouts));
    opened = {layouts};
    cadhost.process().setProcessEnvironment(environment());
    ASSERT_TRUE(cadhost.start(bus.address(), QStringList{u"--plot-dir"_s, plotDir, layouts}))
        << cadhost.errorOutput().toStdString();
    const QStringList choices = {u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A3"_s, u"--style"_s, u"acad.ctb"_s};
    const QString model = dir.filePath(u"model"_s), sheet = dir.filePath(u"sheet"_s);
    const ProgramRun m = run(QStringList{u"plot"_s, u"--dry-run"_s, u"--preview"_s, model} + choices);
    ASSERT_EQ(m.rc, 0) << m.out.toStdString() << m.err.toStdString();
    const ProgramRun s = run(QStringList{u"plot"_s, u"--dry-run"_s, u"--preview"_s, sheet, u"--layout"_s, u"sheet1"_s} + choices);
    ASSERT_EQ(s.rc, 0) << s.out.toStdString() << s.err.toStdString();
    const QImage modelPicture(model + u"/1-layouts.png"_s), sheetPicture(sheet + u"/1-layouts.png"_s);
    ASSERT_FALSE(modelPicture.isNull());
    ASSERT_FALSE(sheetPicture.isNull());
    ASSERT_EQ(sheetPicture.size(), modelPicture.size());
    // The layout's title block frame runs 10 mm inside the A3 sheet's left
    // edge; model space at the row's scale has nothing there.
    const int frameX = int(sheetPicture.width() * 10.0 / 420.0 + 0.5);
    EXPECT_GT(inkedRows(sheetPicture, frameX), sheetPicture.height() / 2 - 4) << "the layout's frame";
    EXPECT_LT(inkedRows(modelPicture, frameX), 4) << "model space";

    for (const QStringList& extra : {QStringList{u"--preview"_s, dir.filePath(u"none"_s)}, QStringList()}) {
        const ProgramRun missing = run(QStringList{u"plot"_s, u"--dry-run"_s, u"--layout"_s, u"Sheet9"_s} + extra + choices);
        EXPECT_EQ(missing.rc, 1) << missing.out.toStdString() << missing.err.toStdString();
        EXPECT_TRUE(missing.out.contains(u"図面にはレイアウト \"Sheet9\" がありません (あるのは Sheet1, Sheet2)"_s))
            << missing.out.toStdString();
    }
    EXPECT_EQ(QDir(dir.filePath(u"none"_s)).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(plotDir).entryList(QDir::Files), QStringList()) << "a dry run plots nothing";
}

} // namespace
