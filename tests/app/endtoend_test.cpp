// The whole road: the window acquires from cadhost over a private D-Bus bus
// and shows exactly what it shows for the same drawings in-process.

#include "cadhost/dxfload.h"
#include "cli/table.h"
#include "plotting/plotrun.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "qtdialogs.h"
#include "host/dbus/dbushostconnector.h"
#include "fakeprinters.h"
#include "privatebus.h"
#include "privatecups.h"
#include "qtprinters.h"
#include "previewwindow.h"
#include "runstatusline.h"
#include "stringgrid.h"
#include "TarnwickUnit.h"
#include "programrun.h"

#include <QDir>
#include <QFileInfo>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

// The sample drawings, the one of another folder first.
QStringList sampleDrawings()
{
    QStringList paths;
    for (const char* folder : {"other", "drawings"}) {
        const QDir dir(QStringLiteral(EXAMPLES_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList({u"*.dxf"_s}, QDir::Files, QDir::Name))
            paths << dir.absoluteFilePath(name);
    }
    return paths;
}

struct GridPicture
{
    QStringList cells;
    QList<bool> ticks;
};

GridPicture picture(const StringGrid& g)
{
    GridPicture p;
    for (int r = 0; r < g.rowCount(); ++r) {
        for (int c = 0; c < g.colCount(); ++c)
            p.cells << g.cell(c, r);
        p.ticks << g.flag(1, r);
    }
    return p;
}

struct Acquired
{
    GridPicture list, info;
    QString listed;
    QStringList messages;
};

// The window's services, its program in dir with the sample definitions beside it.
FormServices servicesIn(const QTemporaryDir& dir, host::IHostConnector& connector, IDialogs& dialogs)
{
    QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s));
    FormServices services;
    services.host = &connector;
    services.dialogs = &dialogs;
    services.programPath = dir.filePath(u"tarnwick"_s);
    return services;
}

Acquired acquireWith(host::IHostConnector& connector)
{
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    const FormServices services = servicesIn(dir, connector, dialogs);
    Acquired a;
    {
        TForm5 form(services);
        form.Button1Click();
        a.list = picture(*form.StringGrid1);
        a.info = picture(*form.StringGrid2);
        a.listed = form.Label6->text();
    }
    a.messages = dialogs.messages;
    AttDefs.clear();
    return a;
}

TEST(EndToEnd, AcquisitionOverDBusShowsWhatTheInProcessHostShows)
{
    const QStringList drawings = sampleDrawings();
    ASSERT_GE(drawings.size(), 3);

    auto model = std::make_shared<cad::HostModel>();
    for (const QString& path : drawings)
        cad::openDxfDrawing(*model, path);
    cad::InProcessConnector inProcess(model);
    const Acquired expected = acquireWith(inProcess);
    ASSERT_EQ(expected.listed, u"/%1"_s.arg(drawings.size() - 1)) << "all but the other folder's drawing";

    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), drawings)) << cadhost.errorOutput().toStdString();
    host::DBusHostConnector overBus(bus.connect());
    const Acquired actual = acquireWith(overBus);

    EXPECT_TRUE(actual.messages.isEmpty()) << actual.messages.join(u'\n').toStdString();
    EXPECT_EQ(actual.listed, expected.listed);
    EXPECT_EQ(actual.list.cells, expected.list.cells);
    EXPECT_EQ(actual.list.ticks, expected.list.ticks);
    EXPECT_EQ(actual.info.cells, expected.info.cells);
    // Japanese values came through, from the UTF-8 and the CP932 drawings.
    EXPECT_TRUE(actual.info.cells.contains(u"立面図"_s));
    EXPECT_TRUE(actual.info.cells.contains(u"配置図"_s));
}

// Runs a copy of the program, with the sample definition file beside it, as
// a user would from a terminal with no display.
ProgramRun runProgram(const QTemporaryDir& dir, const QString& busAddress, const QStringList& args)
{
    const QString program = dir.filePath(u"tarnwick"_s);
    if (!QFile::exists(program)) {
        QFile::copy(QStringLiteral(TARNWICK_BIN), program);
        QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress);
    p.setProcessEnvironment(env);
    p.start(program, args);
    return finishRun(p, 60000);
}

TEST(EndToEnd, ListCommandOverDBusPrintsWhatTheWindowShows)
{
    const QStringList drawings = sampleDrawings();
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    QTemporaryDir dir;

    const ProgramRun help = runProgram(dir, bus.address(), {u"--help"_s});
    EXPECT_EQ(help.rc, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(u"list"_s));
    // No host on the bus, and no bus at all: the window's text, then the
    // cause and what to do.
    const ProgramRun noHost = runProgram(dir, bus.address(), {u"list"_s});
    EXPECT_EQ(noHost.rc, 1);
    EXPECT_TRUE(noHost.err.startsWith(u"tarnwick: 有効な BricsCAD が見つかりません．\ntarnwick: "_s))
        << noHost.err.toStdString();
    EXPECT_TRUE(noHost.err.contains(u"cadhost を起動してください"_s)) << noHost.err.toStdString();
    const ProgramRun noBus = runProgram(dir, u"unix:path="_s + dir.filePath(u"no-bus"_s), {u"list"_s});
    EXPECT_EQ(noBus.rc, 1);
    EXPECT_TRUE(noBus.err.contains(u"セッションバスに接続できません"_s)) << noBus.err.toStdString();
    EXPECT_TRUE(noBus.err.contains(u"dbus-run-session"_s)) << noBus.err.toStdString();
    // The window's unattended run tells the message on stderr and goes on.
    const ProgramRun shots = runProgram(dir, bus.address(), {u"--screenshots"_s, dir.filePath(u"shots"_s)});
    EXPECT_EQ(shots.rc, 0) << shots.err.toStdString();
    EXPECT_TRUE(shots.err.contains(u"有効な BricsCAD が見つかりません．"_s));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"shots/tarnwick-page3.png"_s)));

    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), drawings)) << cadhost.errorOutput().toStdString();
    host::DBusHostConnector overBus(bus.connect());
    const Acquired window = acquireWith(overBus);
    const int cols = 9, infoCols = int(window.info.cells.size() / window.info.ticks.size());

    const ProgramRun list = runProgram(dir, bus.address(), {u"list"_s});
    ASSERT_EQ(list.rc, 0) << list.err.toStdString();
    const QList<QStringList> printed = cli::parseTsv(list.out);
    ASSERT_EQ(printed.size(), window.list.ticks.size());
    for (int r = 1; r < printed.size(); ++r) {
        const QStringList listRow = window.list.cells.mid(r * cols, cols);
        QStringList expected;
        for (int c : {0, 1, 2, 3, 4, 5, 7, 8})
            expected << listRow[c];
        for (int ir = 1; ir < window.info.ticks.size(); ++ir) {
            const QStringList infoRow = window.info.cells.mid(ir * infoCols, infoCols);
            if (infoRow[0] == listRow[0])
                expected << infoRow.mid(2, infoCols - 5) << infoRow.last();
        }
        EXPECT_EQ(printed[r].mid(0, expected.size()), expected) << r;
        // Then the limits check: the samples draw within their limits.
        ASSERT_EQ(printed[r].size(), expected.size() + 2) << r;
        EXPECT_EQ(printed[r][expected.size()], u"ok"_s) << printed[r][1].toStdString();
        EXPECT_EQ(printed[r].last().split(u',').size(), 4) << printed[r].last().toStdString();
    }
    EXPECT_EQ(printed[0].mid(printed[0].size() - 2), (QStringList{u"limits"_s, u"extents"_s}));
}

// A sheet whose limits leave out part of its drawing is flagged by the
// list and in the plot's report, from extents the host measures; the plot
// itself is unchanged.
TEST(EndToEnd, ASheetWhoseLimitsMissItsDrawingIsFlaggedByListAndPlot)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    QTemporaryDir dir;
    const QString sheets = dir.filePath(u"sheets"_s);
    ASSERT_TRUE(QDir().mkpath(sheets));
    const QString sample = QStringLiteral(EXAMPLES_DIR "/drawings/A-101.dxf");
    ASSERT_TRUE(QFile::copy(sample, sheets + u"/A-101.dxf"_s));
    QFile in(sample);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const QByteArray limmax = "$LIMMAX\n 10\n420.0\n 20\n297.0\n";
    ASSERT_TRUE(bytes.contains(limmax));
    bytes.replace(limmax, "$LIMMAX\n 10\n100.0\n 20\n80.0\n");
    QFile out(sheets + u"/A-109.dxf"_s);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();
    const QString plotDir = dir.filePath(u"plots"_s);
    ASSERT_TRUE(QDir().mkpath(plotDir));

    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), {u"--plot-dir"_s, plotDir, sheets + u"/A-101.dxf"_s, sheets + u"/A-109.dxf"_s}))
        << cadhost.errorOutput().toStdString();
    const ProgramRun list = runProgram(dir, bus.address(), {u"list"_s});
    ASSERT_EQ(list.rc, 0) << list.err.toStdString();
    const QList<QStringList> printed = cli::parseTsv(list.out);
    ASSERT_EQ(printed.size(), 3);
    QMap<QString, QStringList> byName;
    for (const QStringList& row : printed.mid(1))
        byName.insert(row.value(1), row);
    ASSERT_EQ(byName.size(), 2);
    const QStringList inside = byName.value(u"A-101.dxf"_s), outside = byName.value(u"A-109.dxf"_s);
    EXPECT_EQ(inside.value(inside.size() - 2), u"ok"_s);
    EXPECT_EQ(outside.value(outside.size() - 2), u"outside"_s);
    // The frame of the sheet is 420 × 297: its extents reach past 100 × 80.
    const QStringList extents = outside.last().split(u',');
    ASSERT_EQ(extents.size(), 4);
    EXPECT_GT(extents[2].toDouble(), 400.0);
    EXPECT_GT(extents[3].toDouble(), 280.0);
    EXPECT_EQ(inside.last(), outside.last()) << "both draw the same";

    const ProgramRun json = runProgram(dir, bus.address(), {u"list"_s, u"--format"_s, u"json"_s});
    ASSERT_EQ(json.rc, 0) << json.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_TRUE(doc.value(u"columns"_s).toArray().contains(u"limits"_s));

    const ProgramRun plot = runProgram(dir, bus.address(), {u"plot"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A4"_s});
    ASSERT_EQ(plot.rc, 0) << plot.out.toStdString() << plot.err.toStdString();
    int warned = 0;
    for (const QString& line : plot.out.split(u'\n')) {
        if (!line.contains(u"警告: 図形の範囲"_s))
            continue;
        ++warned;
        EXPECT_TRUE(line.contains(u"A-109.dxf"_s)) << line.toStdString();
    }
    EXPECT_EQ(warned, 1) << plot.out.toStdString();
    EXPECT_EQ(QDir(plotDir).entryList({u"*.pdf"_s}).size(), 2) << "both sheets are plotted";
}

// Runs a callback at a given pump of the message loop, as a user at the
// host would act while the window waits between drawings.
class PumpingDialogs : public RecordingDialogs
{
public:
    void processMessages() override
    {
        RecordingDialogs::processMessages();
        if (pumps == atPump && onPump)
            onPump();
    }
    int atPump = 0;
    std::function<void()> onPump;
};

// One of the window's runs, with a host that goes away in its middle: `start`
// runs it and calls `interrupt` once, between its drawings.
struct InterruptedRun
{
    const char* name;
    std::function<void(TForm5&, PumpingDialogs&, const std::function<void()>& interrupt)> start;
    QString failedPrefix; // what the status line says before the failed drawing
};

std::vector<InterruptedRun> interruptedRuns()
{
    return {
        {"取得",
         [](TForm5& form, PumpingDialogs&, const std::function<void()>& interrupt) {
             // Acquisition never pumps: the first listed drawing's step is the moment.
             QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, form.ProgressBar1, [=](int v) {
                 if (v == 1)
                     interrupt();
             });
             form.Button1Click();
         },
         u"取得を中断しました: "_s},
        {"印刷",
         [](TForm5& form, PumpingDialogs& dialogs, const std::function<void()>& interrupt) {
             form.Button1Click();
             dialogs.messages.clear();
             dialogs.atPump = dialogs.pumps + 2; // before the second drawing
             dialogs.onPump = interrupt;
             form.Button2Click();
         },
         u"件失敗: "_s},
        {"更新",
         [](TForm5& form, PumpingDialogs& dialogs, const std::function<void()>& interrupt) {
             form.Button1Click();
             StringGrid& grid = *form.StringGrid2;
             for (int r = 1; r < grid.rowCount(); ++r)
                 grid.setCell(2, r, u"changed %1"_s.arg(r));
             dialogs.messages.clear();
             dialogs.atPump = dialogs.pumps + 2;
             dialogs.onPump = interrupt;
             form.Button7Click();
         },
         u"件失敗: "_s},
    };
}

// The host goes away (killed) or stops answering (stopped until the call
// times out) in the middle of 取得, 印刷 or 更新: the window goes back to
// idle without a box, its status line names the drawing and the error, and
// the host was asked for nothing after the failure.
TEST(EndToEnd, RunsSurviveAHostThatDiesOrHangsMidRun)
{
    const QStringList drawings = sampleDrawings();
    ASSERT_GE(drawings.size(), 4);
    QStringList names;
    for (const QString& d : drawings)
        names << QFileInfo(d).fileName();
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    FakePrinters printers;
    printers.names = {u"PDF"_s};
    printers.papers[u"PDF"_s] = {u"A3"_s, u"A4"_s};
    for (const InterruptedRun& run : interruptedRuns()) {
        for (const bool hang : {false, true}) {
            SCOPED_TRACE(std::string(run.name) + (hang ? ", stopped" : ", killed"));
            PrivateBus bus;
            ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
            QTemporaryDir dir;
            const QString plotDir = dir.filePath(u"plots"_s);
            ASSERT_TRUE(QDir().mkpath(plotDir));
            CadHostProcess cadhost;
            ASSERT_TRUE(cadhost.start(bus.address(), QStringList{u"--plot-dir"_s, plotDir} + drawings))
                << cadhost.errorOutput().toStdString();
            QDBusConnection watcher = bus.connect();
            host::DBusLinkOptions options;
            options.timeoutMs = 800;
            host::DBusHostConnector overBus(bus.connect(), options);

            PumpingDialogs dialogs;
            FormServices services = servicesIn(dir, overBus, dialogs);
            services.printers = &printers;
            int interruptions = 0;
            const auto interrupt = [&] {
                ++interruptions;
                if (hang)
                    ::kill(pid_t(cadhost.pid()), SIGSTOP);
                else
                    cadhost.kill(watcher);
            };
            {
                TForm5 form(services);
                run.start(form, dialogs, interrupt);
                ASSERT_EQ(interruptions, 1) << "the run reached its second drawing";

                EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'\n').toStdString();
                EXPECT_TRUE(form.Button1->isEnabled());
                EXPECT_TRUE(form.Button7->isEnabled());
                EXPECT_FALSE(form.Button3->isEnabled());
                EXPECT_FALSE(form.Button4->isEnabled());
                EXPECT_FALSE(form.RunFlag);
                if (run.name != std::string("取得")) { // 取得's bar shows how far it came
                    EXPECT_EQ(form.ProgressBar1->value(), 0);
                }
                const QString status = form.StatusLine->text();
                ASSERT_TRUE(status.contains(run.failedPrefix)) << status.toStdString();
                const QString failed = status.section(run.failedPrefix, 1);
                const QString drawing = failed.section(u": "_s, 0, 0).section(u' ', 0, 0);
                EXPECT_TRUE(names.contains(drawing) || drawing.startsWith(u'#')) << status.toStdString();
                EXPECT_FALSE(failed.mid(drawing.size()).remove(u':').trimmed().isEmpty())
                    << "the error is told: " << status.toStdString();
            }
            if (hang) {
                // Woken, the host works off what it was sent while stopped; a
                // call answered after that has seen all of it.
                ::kill(pid_t(cadhost.pid()), SIGCONT);
                const QDBusMessage reply = watcher.call(QDBusMessage::createMethodCall(
                    QLatin1String(host::kHostProgId), u"/Control"_s, u"com.tarnwick.CadHost.Control"_s,
                    u"ModelState"_s));
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            }
            // The first drawing was plotted before the failure, nothing after it.
            const QStringList plots = QDir(plotDir).entryList({u"*.pdf"_s}, QDir::Files);
            EXPECT_EQ(plots.size(), run.name == std::string("印刷") ? 1 : 0) << plots.join(u' ').toStdString();
            AttDefs.clear();
        }
    }
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every attribute text of the file's model space, as ezdxf reads it.
QStringList ezdxfTexts(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral(TARNWICK_DXF_PYTHON), {QStringLiteral(READ_ATTRIBS_SCRIPT), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "ezdxf could not read " << path.toStdString();
        return {};
    }
    QStringList texts;
    for (const QJsonValue& insert : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        for (const QJsonValue& attribute : insert.toArray())
            texts << attribute.toArray().at(1).toString();
    return texts;
}

// The sample drawings copied into folder, each in a folder named as its
// original's, so that saves touch only the copies.
QStringList copySampleDrawings(const QTemporaryDir& folder)
{
    QStringList copies;
    for (const QString& path : sampleDrawings()) {
        const QFileInfo info(path);
        const QString copy = folder.filePath(info.dir().dirName() + u"/"_s + info.fileName());
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (QFile::copy(path, copy))
            copies << copy;
    }
    return copies;
}

// Edit in the window, 更新 over D-Bus, then the save a person does at the
// host: ezdxf finds the new values in the files, and each file differs from
// what it was in the written value's line alone.
TEST(EndToEnd, EditedValuesWrittenOverDBusAndSavedReachTheFiles)
{
    QTemporaryDir work;
    const QStringList copies = copySampleDrawings(work);
    ASSERT_EQ(copies.size(), sampleDrawings().size());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), copies)) << cadhost.errorOutput().toStdString();
    QDBusConnection control = bus.connect();
    host::DBusHostConnector overBus(bus.connect());

    QTemporaryDir dir, state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    RecordingDialogs dialogs;
    const FormServices services = servicesIn(dir, overBus, dialogs);
    QMap<QString, QString> newTitle; // file name → the value given
    QString report;
    {
        TForm5 form(services);
        form.Button1Click();
        StringGrid& grid = *form.StringGrid2;
        int titleCol = -1;
        for (int c = 2; c < grid.colCount(); ++c)
            if (AttDefs.value(c).TagName == u"ZTITLE"_s)
                titleCol = c;
        ASSERT_GT(titleCol, 0);
        for (int r = 1; r < grid.rowCount(); ++r) {
            newTitle[grid.cell(1, r)] = u"改訂図 %1"_s.arg(r);
            grid.setCell(titleCol, r, newTitle[grid.cell(1, r)]);
        }
        form.Button7Click();
        EXPECT_EQ(dialogs.messages.last(), u"更新が終了しました．"_s);
        report = form.StatusLine->fullText();
    }
    AttDefs.clear();

    int saved = 0;
    for (int index = 0; index < copies.size(); ++index) {
        QDBusMessage save = QDBusMessage::createMethodCall(QString::fromLatin1(host::kHostProgId), u"/Control"_s,
                                                           u"com.tarnwick.CadHost.Control"_s, u"Save"_s);
        save << index + 1; // drawings are numbered from 1, in the order opened
        const QDBusMessage answer = control.call(save, QDBus::Block, 10000);
        ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    }
    for (int i = 0; i < copies.size(); ++i) {
        const QString& copy = copies[i];
        const QString name = QFileInfo(copy).fileName();
        SCOPED_TRACE(name.toStdString());
        // The window's report says 完了 for a drawing written.
        const bool written = report.contains(name + u"\t完了"_s);
        const QByteArray before = fileBytes(sampleDrawings()[i]);
        const QByteArray after = fileBytes(copy);
        if (!written) {
            EXPECT_EQ(after, before);
            continue;
        }
        ++saved;
        EXPECT_TRUE(ezdxfTexts(copy).contains(newTitle[name]));
        EXPECT_EQ(fileBytes(QFileInfo(copy).path() + u"/"_s + QFileInfo(copy).completeBaseName() + u".bak"_s), before)
            << "the previous file is kept";
        const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (int l = 0; l < a.size(); ++l)
            if (a[l] != b[l])
                ++differing;
        EXPECT_EQ(differing, 1) << "only the value's line";
    }
    EXPECT_GE(saved, 3) << report.toStdString();
}

// cadhost on a private bus with a plot folder, serving the sample drawings,
// and the rows `tarnwick list` prints for them.
class PlotCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        plotDir = dir.filePath(u"plots"_s);
        ASSERT_TRUE(QDir().mkpath(plotDir));
        ASSERT_TRUE(cadhost.start(bus.address(), QStringList{u"--plot-dir"_s, plotDir} + sampleDrawings()))
            << cadhost.errorOutput().toStdString();
        const ProgramRun list = runProgram(dir, bus.address(), {u"list"_s});
        ASSERT_EQ(list.rc, 0) << list.err.toStdString();
        rows = cli::parseTsv(list.out);
        ASSERT_GE(rows.size(), 4);
    }
    // `tarnwick plot` of the first three rows on A3 with monochrome.ctb.
    ProgramRun plotFirstThree(const QStringList& moreArgs)
    {
        return runProgram(dir, bus.address(),
                          QStringList{u"plot"_s, u"--paper"_s, u"A3"_s, u"--style"_s, u"monochrome.ctb"_s,
                                      u"--rows"_s, u"1-3"_s}
                              + moreArgs);
    }

    PrivateBus bus;
    QTemporaryDir dir;
    QString plotDir;
    CadHostProcess cadhost;
    QList<QStringList> rows;
};

// The command line plots three rows through cadhost's PDF device: the plots
// come out in the list's order, at the "at A3" scale, and the host received
// exactly the PLOT answers.
TEST_F(PlotCommand, PlotsTheChosenRowsInOrderThroughTheHost)
{
    const ProgramRun plot = plotFirstThree({u"--printer"_s, u"PDF"_s});
    ASSERT_EQ(plot.rc, 0) << plot.out.toStdString() << plot.err.toStdString();

    QFile tsv(plotDir + u"/plots.tsv"_s);
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const QList<QStringList> plotted = cli::parseTsv(QString::fromUtf8(tsv.readAll()));
    ASSERT_EQ(plotted.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QStringList& row = rows[i + 1];
        EXPECT_TRUE(plotted[i][1].endsWith(u"/"_s + row[1])) << i << " in list order";
        EXPECT_EQ(plotted[i][3], u"A3"_s);
        EXPECT_EQ(plotted[i][4], u"monochrome.ctb"_s);
        const QStringList scale = plotted[i][5].split(u':');
        ASSERT_EQ(scale.size(), 2);
        EXPECT_NEAR(scale[1].toDouble() / scale[0].toDouble(), row[4].toDouble(), 1e-9) << "the at A3 column";
        EXPECT_TRUE(QFile::exists(plotted[i].last())) << plotted[i].last().toStdString();
    }

    // The texts the host received, in order.
    QDBusConnection connection = bus.connect();
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId), u"/Control"_s,
                                                      u"com.tarnwick.CadHost.Control"_s, u"ModelState"_s);
    const QDBusMessage reply = connection.call(call);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QJsonObject state = QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
    QStringList plotTexts;
    for (const QJsonValue& c : state.value(u"commands"_s).toArray())
        if (c.toObject().value(u"text"_s).toString().startsWith(u"PLOT\r"_s))
            plotTexts << c.toObject().value(u"text"_s).toString();
    ASSERT_EQ(plotTexts.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plotTexts[i], plotAnswerText(u"PDF"_s, u"A3"_s, u"1:"_s + rows[i + 1][4], u"monochrome.ctb"_s));
}

// The same through a real printer queue: a private CUPS scheduler whose
// printer collects its jobs. The program lists the queue through CUPS and
// picks it (no printer stored: the first); the host prints one job per row,
// titled with the drawing's name, in the list's order.
class PlotCommandOnCups : public PlotCommand
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
        PlotCommand::SetUp(); // cadhost starts with the private scheduler in its environment
    }
    PrivateCups cups{{u"Office"_s}};
};

TEST_F(PlotCommandOnCups, PrintsTheRowsOnAPrivateCupsQueue)
{
    const ProgramRun plot = plotFirstThree({});
    ASSERT_EQ(plot.rc, 0) << plot.out.toStdString() << plot.err.toStdString();
    EXPECT_TRUE(plot.out.contains(u"PLOT\\rY\\rmodel\\rOffice\\rA3\\r"_s)) << plot.out.toStdString();

    QDir jobs(cups.jobFolder(u"Office"_s));
    QFileInfoList found;
    const bool arrived = QTest::qWaitFor([&] {
        found = jobs.entryInfoList({u"job-*.title"_s}, QDir::Files);
        return found.size() >= 3;
    }, 60000);
    ASSERT_TRUE(arrived) << found.size();
    // Job ids grow in the order the jobs were handed over.
    std::sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.baseName().mid(4).toInt() < b.baseName().mid(4).toInt();
    });
    QStringList byId;
    for (const QFileInfo& f : found) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            byId << QString::fromUtf8(file.readAll()).trimmed();
    }
    QStringList expected;
    for (int i = 1; i <= 3; ++i)
        expected << rows[i][1];
    EXPECT_EQ(byId, expected);
}

} // namespace

namespace {

// The host cannot carry the plots out (its plot folder is gone): each
// drawing is reported failed with the host's reason, and the program says so
// by its exit code. A printer nobody offers is refused before anything is sent.
// One PDF for the set: a page per row in list order, each with its
// drawing's title on it, and an outline entry per row named from the row.
TEST_F(PlotCommand, ASetPdfHasAPageAndABookmarkPerRowInListOrder)
{
    const QString set = dir.filePath(u"set.pdf"_s);
    const ProgramRun plot = runProgram(dir, bus.address(), {u"plot"_s, u"--pdf"_s, set, u"--paper"_s, u"A3"_s,
                                                            u"--style"_s, u"monochrome.ctb"_s});
    ASSERT_EQ(plot.rc, 0) << plot.out.toStdString() << plot.err.toStdString();
    const int sheets = int(rows.size()) - 1;
    EXPECT_TRUE(plot.out.contains(u"PDF: %1 (%2 ページ)"_s.arg(set).arg(sheets))) << plot.out.toStdString();

    QPDF pdf;
    pdf.processFile(QFile::encodeName(set).constData());
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(int(pages.size()), sheets);
    QPDFOutlineDocumentHelper outline(pdf);
    const auto entries = outline.getTopLevelOutlines();
    ASSERT_EQ(int(entries.size()), sheets);
    const int titleCol = int(rows[0].indexOf(u"図面名称"_s));
    ASSERT_GT(titleCol, 0);
    for (int i = 0; i < sheets; ++i) {
        const QStringList& row = rows[i + 1];
        QPDFOutlineObjectHelper entry = entries[size_t(i)];
        EXPECT_EQ(QString::fromStdString(entry.getTitle()), row[0] + u" "_s + row[1] + u" "_s + row[8]);
        EXPECT_EQ(entry.getDestPage().getObjGen(), pages[size_t(i)].getObjectHandle().getObjGen());
        QProcess text;
        text.start(u"pdftotext"_s, {u"-f"_s, QString::number(i + 1), u"-l"_s, QString::number(i + 1), set, u"-"_s});
        ASSERT_TRUE(text.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(row[titleCol]))
            << "page " << i + 1 << " holds " << row[titleCol].toStdString();
    }
}

// A dry run's previews: the host draws each chosen drawing as it would plot
// it, one PNG per row at the size asked, the same ink as the plotted PDF.
TEST_F(PlotCommand, PreviewsShowEachSheetAsItWouldPlot)
{
    const QString folder = dir.filePath(u"previews"_s);
    const ProgramRun run = runProgram(dir, bus.address(),
                                      {u"plot"_s, u"--dry-run"_s, u"--preview"_s, folder, u"--preview-size"_s,
                                       u"400x400"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A3"_s, u"--style"_s,
                                       u"monochrome.ctb"_s, u"--rows"_s, u"1-2"_s});
    ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList pictures = QDir(folder).entryList({u"*.png"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(pictures.size(), 2) << run.out.toStdString();
    const QString first = rows[1][0] + u"-"_s + QFileInfo(rows[1][1]).completeBaseName() + u".png"_s;
    EXPECT_TRUE(pictures.contains(first)) << pictures.join(u' ').toStdString();
    const QImage image(QDir(folder).filePath(first));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 400) << "A3 landscape within 400 x 400";
    EXPECT_NEAR(image.height(), 400 * 297 / 420, 1);
    // The same row plotted for real, rasterised at the preview's size: the
    // two show the same ink, within two pixels.
    EXPECT_TRUE(QDir(plotDir).entryList({u"*.pdf"_s}).isEmpty()) << "a dry run plots nothing";
    const ProgramRun plot = runProgram(dir, bus.address(), {u"plot"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A3"_s,
                                                            u"--style"_s, u"monochrome.ctb"_s, u"--rows"_s, u"1"_s});
    ASSERT_EQ(plot.rc, 0) << plot.out.toStdString();
    const QStringList pdfs = QDir(plotDir).entryList({u"*.pdf"_s});
    ASSERT_EQ(pdfs.size(), 1);
    QProcess raster;
    raster.start(u"pdftoppm"_s, {u"-png"_s, u"-singlefile"_s, u"-scale-to-x"_s, QString::number(image.width()),
                                 u"-scale-to-y"_s, QString::number(image.height()), QDir(plotDir).filePath(pdfs[0]),
                                 dir.filePath(u"plotted"_s)});
    ASSERT_TRUE(raster.waitForFinished(30000));
    const QImage plotted = QImage(dir.filePath(u"plotted.png"_s)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plotted.size(), image.size());
    const auto inkNear = [](const QImage& in, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (in.valid(x + dx, y + dy) && qGray(in.pixel(x + dx, y + dy)) < 224)
                    return true;
        return false;
    };
    // The frame on the paper's edge is half off the page: whether its last
    // row of pixels shows is rounding, so the edges are left out here.
    int ink = 0, matched = 0, plottedInk = 0, plottedMatched = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink;
                matched += inkNear(plotted, x, y);
            }
            if (qGray(plotted.pixel(x, y)) < 128) {
                ++plottedInk;
                plottedMatched += inkNear(image, x, y);
            }
        }
    EXPECT_GT(ink, 500) << "the sheet's frame, title block and plan";
    // The frame on the limits is ink along the picture's border.
    int left = 0;
    for (int y = 0; y < image.height(); ++y)
        left += qGray(image.pixel(0, y)) < 128 || qGray(image.pixel(1, y)) < 128 || qGray(image.pixel(2, y)) < 128;
    EXPECT_GT(left, image.height() * 9 / 10);
    EXPECT_GT(matched, ink * 95 / 100) << matched << " of " << ink;
    EXPECT_GT(plottedMatched, plottedInk * 95 / 100) << plottedMatched << " of " << plottedInk;

    const ProgramRun notDry = runProgram(dir, bus.address(), {u"plot"_s, u"--preview"_s, folder});
    EXPECT_EQ(notDry.rc, 2);
}

// A set of which no sheet plots writes no PDF and fails.
TEST_F(PlotCommand, ASetPdfOfNoPlottedSheetIsNotWritten)
{
    const QString set = dir.filePath(u"set.pdf"_s);
    ASSERT_TRUE(QDir(plotDir).removeRecursively()); // the host's device has nowhere to record: every plot fails
    const ProgramRun plot = runProgram(dir, bus.address(), {u"plot"_s, u"--pdf"_s, set, u"--rows"_s, u"1-2"_s,
                                                            u"--style"_s, u"monochrome.ctb"_s});
    EXPECT_EQ(plot.rc, 1) << plot.out.toStdString();
    EXPECT_FALSE(QFile::exists(set));
    EXPECT_TRUE(plot.err.contains(u"書きません"_s)) << plot.err.toStdString();
}

TEST_F(PlotCommand, PlotsTheHostRefusesAreFailedDrawings)
{
    ASSERT_TRUE(QDir(plotDir).removeRecursively());
    const ProgramRun plot = plotFirstThree({u"--printer"_s, u"PDF"_s});
    EXPECT_EQ(plot.rc, 1) << plot.out.toStdString() << plot.err.toStdString();
    EXPECT_EQ(plot.out.count(u"\tfailed\t"_s), 3) << plot.out.toStdString();
    EXPECT_TRUE(plot.out.contains(u"3 件中 0 件を印刷、3 件失敗"_s)) << plot.out.toStdString();
    EXPECT_FALSE(plot.out.contains(u"\tdone"_s)) << plot.out.toStdString();
    EXPECT_TRUE(plot.out.contains(plotDir)) << "the host's reason names the folder: " << plot.out.toStdString();

    const ProgramRun bogus = plotFirstThree({u"--printer"_s, u"Bogus"_s});
    EXPECT_EQ(bogus.rc, 1) << bogus.out.toStdString() << bogus.err.toStdString();
    EXPECT_TRUE(bogus.err.contains(u"Bogus"_s)) << bogus.err.toStdString();
}

// A plot style table the host does not have is refused before anything is
// sent: the list holds the host's tables.
TEST_F(PlotCommand, AStyleTheHostDoesNotHaveIsRefusedBeforeAnythingIsSent)
{
    const ProgramRun plot = plotFirstThree({u"--printer"_s, u"PDF"_s, u"--style"_s, u"nosuch.ctb"_s});
    EXPECT_EQ(plot.rc, 1) << plot.out.toStdString() << plot.err.toStdString();
    EXPECT_TRUE(plot.err.contains(u"tarnwick: 印刷スタイル \"nosuch.ctb\" はありません (tarnwick choices で一覧を表示)"_s))
        << plot.err.toStdString();
    EXPECT_FALSE(plot.out.contains(u"PLOT"_s)) << plot.out.toStdString();
    EXPECT_FALSE(QFile::exists(plotDir + u"/plots.tsv"_s)) << "nothing was plotted";
}

// No CUPS for this process and the programs it starts while it lives: a
// CUPS_SERVER socket that is not there.
class WithoutCups
{
public:
    WithoutCups() : m_had(qEnvironmentVariableIsSet("CUPS_SERVER")), m_previous(qgetenv("CUPS_SERVER"))
    {
        qputenv("CUPS_SERVER", m_dir.filePath(u"no-cups"_s).toUtf8());
    }
    ~WithoutCups()
    {
        if (m_had)
            qputenv("CUPS_SERVER", m_previous);
        else
            qunsetenv("CUPS_SERVER");
    }
    WithoutCups(const WithoutCups&) = delete;
    WithoutCups& operator=(const WithoutCups&) = delete;

private:
    QTemporaryDir m_dir;
    bool m_had;
    QByteArray m_previous;
};

// Without CUPS the host's PDF device is the printer, taken when none is
// named.
class PlotCommandWithoutCups : public PlotCommand
{
protected:
    WithoutCups noCups; // before cadhost starts in SetUp
};

TEST_F(PlotCommandWithoutCups, PlotsThroughTheHostsPdfDeviceWhenNoPrinterIsNamed)
{
    const ProgramRun plot =
        runProgram(dir, bus.address(), {u"plot"_s, u"--style"_s, u"monochrome.ctb"_s, u"--rows"_s, u"1-2"_s});
    ASSERT_EQ(plot.rc, 0) << plot.out.toStdString() << plot.err.toStdString();
    EXPECT_TRUE(plot.out.contains(u"PLOT\\rY\\rmodel\\rPDF\\rA4\\r"_s)) << plot.out.toStdString();
    EXPECT_FALSE(plot.err.contains(u"印刷の設定を準備できません"_s)) << plot.err.toStdString();

    QFile tsv(plotDir + u"/plots.tsv"_s);
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const QList<QStringList> plotted = cli::parseTsv(QString::fromUtf8(tsv.readAll()));
    ASSERT_EQ(plotted.size(), 2);
    for (const QStringList& line : plotted) {
        EXPECT_EQ(line.value(2), u"PDF"_s);
        EXPECT_EQ(line.value(3), u"A4"_s);
        EXPECT_TRUE(QFile::exists(line.last())) << line.last().toStdString();
    }
}

// The window over cadhost without CUPS: after 取得 the printer list holds
// the host's PDF device, chosen, with its papers and "A4" chosen; 印刷
// plots through it.
TEST(EndToEnd, WindowWithoutCupsPlotsThroughTheHostsPdfDevice)
{
    WithoutCups noCups;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    QTemporaryDir dir, state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    const QString plotDir = dir.filePath(u"plots"_s);
    ASSERT_TRUE(QDir().mkpath(plotDir));
    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), QStringList{u"--plot-dir"_s, plotDir} + sampleDrawings()))
        << cadhost.errorOutput().toStdString();
    host::DBusHostConnector overBus(bus.connect());
    RecordingDialogs dialogs;
    const FormServices services = servicesIn(dir, overBus, dialogs); // no system printers
    {
        TForm5 form(services);
        form.Button1Click();
        EXPECT_FALSE(form.StatusLine->text().startsWith(u"印刷の設定を準備できません"_s))
            << form.StatusLine->text().toStdString();
        EXPECT_EQ(form.ComboBox1->currentText(), u"PDF"_s);
        EXPECT_GT(form.ComboBox3->count(), 1);
        EXPECT_EQ(form.ComboBox3->currentText(), u"A4"_s);
        ASSERT_GT(form.ComboBox2->count(), 0) << "the host's plot style tables";

        dialogs.messages.clear();
        form.Button2Click();
        // Every plot went into the plot folder: the closing message names it.
        EXPECT_EQ(dialogs.messages, QStringList{u"印刷が終了しました．\n出力先: %1"_s.arg(plotDir)});

        // The same run into one PDF, through the 印刷 button's menu: the file
        // the save dialog names gets a page per ticked drawing.
        const QString set = dir.filePath(u"set.pdf"_s);
        dialogs.saveFileAnswer = set;
        form.SpeedButton2Click(); // untick all, then tick all but one
        form.SpeedButton1Click();
        form.StringGrid1->setFlag(1, 2, false);
        const int ticked = form.StringGrid1->rowCount() - 2;
        ASSERT_TRUE(form.CheckBox1->isChecked()) << "the plot object cannot write files: the run answers PLOT";
        form.Button2SetPdf();
        EXPECT_EQ(form.StatusLine->text(), u"%1 件中 %1 件を印刷; PDF: %2 (%1 ページ)"_s.arg(ticked).arg(set));
        QProcess info;
        info.start(u"pdfinfo"_s, {set});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(u"Pages:           %1\n"_s.arg(ticked)));
        // A file that leads to a drawing is refused before anything is plotted.
        const QString copy = dir.filePath(u"copy.dxf"_s);
        ASSERT_TRUE(QFile::copy(sampleDrawings().last(), copy));
        const QByteArray copyBytes = fileBytes(copy);
        const QString link = dir.filePath(u"to-drawing.pdf"_s);
        ASSERT_TRUE(QFile::link(copy, link));
        const QStringList plotsBefore = QDir(plotDir).entryList(QDir::Files);
        dialogs.messages.clear();
        dialogs.saveFileAnswer = link;
        form.Button2SetPdf();
        EXPECT_EQ(dialogs.messages,
                  QStringList{u"%1 には書きません: 図面 %2 へのリンクです"_s.arg(link, copy)});
        EXPECT_EQ(fileBytes(copy), copyBytes);
        EXPECT_EQ(QDir(plotDir).entryList(QDir::Files), plotsBefore) << "nothing was plotted";
        // Cancelling the dialog plots nothing.
        dialogs.saveFileAnswer.clear();
        const QStringList before = QDir(plotDir).entryList({u"*.pdf"_s}, QDir::Files);
        form.Button2SetPdf();
        EXPECT_EQ(QDir(plotDir).entryList({u"*.pdf"_s}, QDir::Files), before);

        // F3 on the drawing list: the current row's sheet as the host would
        // plot it on A4; the window follows the current row.
        form.StringGrid1->setRow(1);
        QTest::keyClick(form.StringGrid1, Qt::Key_F3);
        ASSERT_NE(form.Preview, nullptr);
        EXPECT_TRUE(form.Preview->isVisible());
        const QPixmap first = form.Preview->picture();
        ASSERT_FALSE(first.isNull()) << form.Preview->windowTitle().toStdString();
        EXPECT_NEAR(double(first.width()) / first.height(), 297.0 / 210.0, 0.02) << "A4 landscape";
        // The host's picture fills the window's room on one side at the first F3.
        const QSize room = form.Preview->pictureSize();
        EXPECT_TRUE(first.width() >= room.width() - 1 || first.height() >= room.height() - 1)
            << first.width() << "x" << first.height() << " in " << room.width() << "x" << room.height();
        EXPECT_GT(room.width(), form.Preview->width() - 16);
        EXPECT_TRUE(form.Preview->windowTitle().endsWith(form.StringGrid1->cell(1, 1)));
        const QImage picture = first.toImage();
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qGray(picture.pixel(x, y)) < 128;
        EXPECT_GT(ink, 200) << "the sheet's lines";
        form.StringGrid1->setRow(2);
        EXPECT_TRUE(form.Preview->windowTitle().endsWith(form.StringGrid1->cell(1, 2)))
            << form.Preview->windowTitle().toStdString();
        EXPECT_FALSE(form.Preview->picture().isNull());
    }
    AttDefs.clear();
    const QStringList plots = QDir(plotDir).entryList({u"*.pdf"_s}, QDir::Files);
    EXPECT_FALSE(plots.isEmpty());
    QFile tsv(plotDir + u"/plots.tsv"_s);
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const QList<QStringList> plotted = cli::parseTsv(QString::fromUtf8(tsv.readAll()));
    // The device's own plots, then the set's sheets, written where the run asked.
    int inFolder = 0;
    for (const QStringList& line : plotted) {
        EXPECT_EQ(line.value(2), u"PDF"_s);
        inFolder += line.last().startsWith(plotDir + u"/"_s) ? 1 : 0;
    }
    EXPECT_EQ(inFolder, plots.size());
    EXPECT_EQ(plotted.size(), plots.size() * 2 - 1);
}

// A save the host refuses (the file changed on disk since the host opened
// it) is reported as not saved, the run fails, and the file is left as the
// other program wrote it.
TEST(EndToEnd, ASaveTheHostRefusesIsNotSavedAndFailsTheRun)
{
    QTemporaryDir work;
    const QStringList copies = copySampleDrawings(work);
    ASSERT_EQ(copies.size(), sampleDrawings().size());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), copies)) << cadhost.errorOutput().toStdString();
    QTemporaryDir dir, state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());

    const QString table = dir.filePath(u"info.tsv"_s);
    const ProgramRun exported = runProgram(dir, bus.address(), {u"export"_s, table});
    ASSERT_EQ(exported.rc, 0) << exported.err.toStdString();
    QList<QStringList> records = cli::parseTsv(QString::fromUtf8(fileBytes(table)));
    ASSERT_GE(records.size(), 3);
    const int titleField = int(records[0].indexOf(u"図面名称"_s));
    ASSERT_GT(titleField, 0);
    // Two drawings get new titles; the first one's file is changed by someone else.
    records[1][titleField] = u"改訂 1"_s;
    records[2][titleField] = u"改訂 2"_s;
    cli::Table t{records[0], {records[1], records[2]}};
    QString text;
    QTextStream stream(&text);
    cli::writeTsv(stream, t);
    stream.flush();
    QFile out(table);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toUtf8());
    out.close();

    const QString changed = records[1].last() + records[1][1];
    const QString kept = records[2].last() + records[2][1];
    QByteArray theirs = fileBytes(changed);
    theirs.prepend("999\nedited elsewhere\n");
    {
        QFile f(changed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(theirs);
    }

    const ProgramRun update = runProgram(dir, bus.address(), {u"update"_s, table, u"--save"_s});
    EXPECT_EQ(update.rc, 1) << update.out.toStdString() << update.err.toStdString();
    EXPECT_TRUE(update.out.contains(u"not saved\t"_s + changed + u"\t"_s)) << update.out.toStdString();
    EXPECT_TRUE(update.out.contains(u"\nsaved\t"_s + kept)) << update.out.toStdString();
    EXPECT_EQ(fileBytes(changed), theirs) << "the other program's file is left alone";
    EXPECT_FALSE(QFile::exists(QFileInfo(changed).path() + u"/"_s + QFileInfo(changed).completeBaseName() + u".bak"_s));
    EXPECT_TRUE(ezdxfTexts(kept).contains(u"改訂 2"_s));
}

} // namespace
