// What the host says it did with each command it was sent, on both hosts
// alike: the in-process model and cadhost through the D-Bus link. A plot or
// a save is done only when it happened; a refusal says why and leaves the
// drawing's files as they were.

#include "backends.h"
#include "fileconditions.h"

#include "commandline.h"
#include "dxfreader.h"
#include "dxfsave.h"
#include "host/automation.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace fixture;
using host::CommandOutcome;
using host::IAcadApplication;
using host::IAcadAttributeReference;
using host::IAcadBlockReference;
using host::IAcadDocument;
using host::Variant;

namespace {

// A1: a title block (entity 1) between a line and a circle; extra lines
// make the file as large as a test needs.
HostFixture titleFixture(int extraLines = 0)
{
    Drawing a1{QStringLiteral("A1.dxf"), {0, 0}, {420, 297}, {}};
    a1.entities = {line(QStringLiteral("10")),
                   insert(QStringLiteral("11"), QStringLiteral("TITLE"),
                          {{QStringLiteral("ZTITLE"), QStringLiteral("First floor")},
                           {QStringLiteral("ZSHEET"), QStringLiteral("S-01")}}),
                   circle(QStringLiteral("12"))};
    // Handles run in upper-case hex from 100, clear of the 10 to 12 used above: i = 10 gives 10A,
    // and 500 extra lines end at 2F3. Appending them keeps the title block at index 1.
    for (int i = 0; i < extraLines; ++i)
        a1.entities.append(line(QString::number(0x100 + i, 16).toUpper()));
    HostFixture f;
    f.drawings = {a1};
    return f;
}

// The PLOT command with the answers the batch plot sends; with a file, the
// plot is written there.
QString plotText(const QString& device, const QString& paper, const QString& table, const QString& file = {})
{
    // Answers are matched to prompts by position. Counting from 0, the device is 3, the paper 4,
    // the table 12 and the plot-to-file answer 15. One test also cuts this list by index, so an
    // inserted answer shifts what it sends.
    QStringList answers = {QStringLiteral("PLOT"), QStringLiteral("Y"), QStringLiteral("model"), device, paper,
                           QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("N"), QStringLiteral("L"),
                           QStringLiteral("1:1"), QStringLiteral("C"), QStringLiteral("Y"), table,
                           QStringLiteral("Y"), QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("N"),
                           QStringLiteral("Y")};
    // One entry turns into two answers, Y and the file name, so the text carries 19 answers
    // instead of 18. The index must follow any change to the list above.
    if (!file.isEmpty())
        answers.replace(15, QStringLiteral("Y\r") + file);
    // The closing \r enters the last answer; without it the final Y would stay pending and the
    // PLOT would not finish.
    return answers.join(u'\r') + u'\r';
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string said(const CommandOutcome& outcome)
{
    QStringList lines;
    for (const host::CommandResult& r : outcome.results)
        lines << QStringLiteral("%1 %2 %3").arg(r.command, r.done ? QStringLiteral("done") : QStringLiteral("not done"),
                                                r.message);
    return lines.join(u'\n').toStdString();
}

// Each test runs once per backend, so an expectation written here must hold for both hosts.
// m_backend is declared after m_dir and is therefore destroyed first, while the folder it served
// still exists.
class CommandOutcomes : public ::testing::TestWithParam<BackendKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Because it returns a value, gtest's ASSERT macros cannot be used inside: failures are
    // recorded and a null pointer can come back, which callers must check before use. The backend
    // is kept in m_backend so that it outlives this call.
    std::shared_ptr<IAcadApplication> serve(const HostFixture& f, const QString& dir)
    {
        m_backend = makeBackend(GetParam());
        if (!m_backend->start(f, dir)) {
            ADD_FAILURE() << m_backend->error().toStdString();
            return nullptr;
        }
        const host::Attachment a = m_backend->connector().attach();
        EXPECT_EQ(a.status, host::AttachStatus::Attached);
        return a.app;
    }

    // Writes the title block's first value, as the write-back does.
    static void writeTitle(IAcadApplication& app, const QString& text)
    {
        // Item counts from 0, so 1 is the title block between the line and the circle; attribute 0
        // is ZTITLE.
        auto title = host::queryInterface<IAcadBlockReference>(app.ActiveDocument()->ModelSpace()->Item(Variant(qint32(1))));
        auto zTitle = host::queryInterface<IAcadAttributeReference>(title->GetAttributes().array().at(0).object());
        zTitle->setTextString(text);
        zTitle->Update();
        host::flushWrites(app);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<HostBackend> m_backend;
};

// All cases go to one document in one session, so a refused PLOT must also leave the command line
// free for the next case. The good plot comes first and takes A1-1.pdf; that A1-2.pdf is missing
// at the end shows the later cases wrote no next numbered plot.
TEST_P(CommandOutcomes, APlotIsDoneOnlyWhenItWasHandedOver)
{
    auto app = serve(titleFixture(), m_dir.path());
    ASSERT_TRUE(app);
    auto doc = app->ActiveDocument();
    struct Case
    {
        const char* what;
        QString text;
        bool done;
        QString says;
    };
    const Case cases[] = {
        {"a good plot", plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("monochrome.ctb")), true,
         path(QStringLiteral("A1-1.pdf"))},
        {"an unknown printer",
         plotText(QStringLiteral("NoPrinter"), QStringLiteral("A3"), QStringLiteral("monochrome.ctb")), false,
         QStringLiteral("Invalid answer \"NoPrinter\" to \"Enter an output device name")},
        {"an unknown paper", plotText(QStringLiteral("PDF"), QStringLiteral("Z9"), QStringLiteral("monochrome.ctb")),
         false, QStringLiteral("Invalid answer \"Z9\" to \"Enter paper size")},
        {"an unknown plot style table",
         plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("nosuch.ctb")), false,
         QStringLiteral("Invalid answer \"nosuch.ctb\" to \"Enter plot style table name")},
        {"a plot that fails",
         plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("monochrome.ctb"),
                  QStringLiteral("no-such-folder/out.pdf")),
         false, QStringLiteral("no-such-folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandOutcome outcome = doc->SendCommand(c.text);
        // A refusal must swallow the answers that follow it. NoPrinter is the fourth of 18
        // answers; if the other 14 were taken as commands, there would be more than one result.
        ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
        EXPECT_EQ(outcome.results[0].command, QStringLiteral("PLOT"));
        EXPECT_EQ(outcome.results[0].done, c.done);
        EXPECT_TRUE(outcome.results[0].message.contains(c.says)) << said(outcome);
        EXPECT_TRUE(outcome.waiting.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("A1-1.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("A1-2.pdf"))));
}

// Three entries in one text give three results in the order sent, and the failure of the first
// does not stop the ones after it.
TEST_P(CommandOutcomes, UnknownCommandsAndLoadsSayWhatHappened)
{
    auto app = serve(titleFixture(), m_dir.path());
    ASSERT_TRUE(app);
    QFile lisp(path(QStringLiteral("tools.lsp")));
    ASSERT_TRUE(lisp.open(QIODevice::WriteOnly));
    lisp.write("(princ)\n");
    lisp.close();
    const CommandOutcome outcome = app->ActiveDocument()->SendCommand(
        QStringLiteral("FROB\r(load \"tools.lsp\")\r(load \"gone.lsp\")\r"));
    ASSERT_EQ(outcome.results.size(), 3) << said(outcome);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("FROB"));
    EXPECT_FALSE(outcome.results[0].done);
    EXPECT_TRUE(outcome.results[0].message.contains(QStringLiteral("Unknown command"))) << said(outcome);
    EXPECT_EQ(outcome.results[1].command, QStringLiteral("(load \"tools.lsp\")"));
    EXPECT_TRUE(outcome.results[1].done) << said(outcome);
    EXPECT_EQ(outcome.results[2].command, QStringLiteral("(load \"gone.lsp\")"));
    EXPECT_FALSE(outcome.results[2].done);
    EXPECT_TRUE(outcome.results[2].message.contains(QStringLiteral("no such file"))) << said(outcome);
}

// The PLOT is split across two calls, so the host has to keep the half-entered command between
// them. A command still asking is named in waiting and gets no result until it ends.
TEST_P(CommandOutcomes, ATextEndingMidCommandSaysWhichWaits)
{
    auto app = serve(titleFixture(), m_dir.path());
    ASSERT_TRUE(app);
    auto doc = app->ActiveDocument();
    // SkipEmptyParts drops the empty piece after the final \r; no answer here is itself empty, so
    // all 18 remain.
    const QStringList answers = plotText(QStringLiteral("PDF"), QStringLiteral("A4"), QStringLiteral("acad.ctb"))
                                    .split(u'\r', Qt::SkipEmptyParts);
    // The first six answers, PLOT to M, leave the command waiting for the L. The one result is the
    // failed load, which must be reported even though a later command is still pending.
    CommandOutcome outcome = doc->SendCommand(QStringLiteral("(load \"gone.lsp\")\r") + answers.mid(0, 6).join(u'\r') + u'\r');
    EXPECT_EQ(outcome.waiting, QStringLiteral("PLOT"));
    ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
    EXPECT_FALSE(outcome.results[0].done);

    outcome = doc->SendCommand(answers.mid(6).join(u'\r') + u'\r');
    EXPECT_TRUE(outcome.waiting.isEmpty());
    ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("PLOT"));
    EXPECT_TRUE(outcome.results[0].done) << said(outcome);
}

TEST_P(CommandOutcomes, QsaveIsDoneOnceTheFileIsWritten)
{
    auto app = serve(titleFixture(), m_dir.path());
    ASSERT_TRUE(app);
    const QString drawing = path(QStringLiteral("A1.dxf"));
    // Read before the save, because the .bak must end up with exactly these bytes while the
    // drawing gets the new title.
    const QByteArray before = bytesOf(drawing);
    writeTitle(*app, QStringLiteral("Second floor"));
    const CommandOutcome outcome = app->ActiveDocument()->SendCommand(QStringLiteral("_QSAVE\r"));
    ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("_QSAVE"));
    EXPECT_TRUE(outcome.results[0].done) << said(outcome);
    EXPECT_TRUE(outcome.results[0].message.contains(drawing)) << said(outcome);
    EXPECT_EQ(readDxfFile(drawing).modelSpace[1].attribs[0].text, QStringLiteral("Second floor"));
    EXPECT_EQ(bytesOf(cad::backupPathOf(drawing)), before);
}

// A refused QSAVE: not done, with the host's reason, and the drawing and
// the .bak it had are left as they were.
struct Refusal
{
    // Also names the case's folder, with spaces turned into hyphens, so it must be unique within a
    // test and valid as a file name.
    const char* what;
    // Before the host opens the drawing; the folder it is written to. Holds
    // what must last the case out; null: the condition cannot be had here.
    std::function<std::shared_ptr<void>(const QString& folder)> before;
    // Once it is open, on the drawing's path.
    std::function<std::shared_ptr<void>(const QString& drawing)> after;
    const char* says;
    int extraLines = 0;
};

// The order is fixed: the old .bak is written, the backend opens the drawing, the title is
// changed, and only then does `after` spoil the place for the save. An ASSERT or a skip in here
// returns from this function alone, not from the calling test.
void expectRefusedQsave(BackendKind kind, const QString& root, const Refusal& c)
{
    SCOPED_TRACE(c.what);
    const QString folder = QDir(root).filePath(QString::fromLatin1(c.what).replace(u' ', u'-'));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A case without a `before` gets a dummy object, so a null here can only mean the condition
    // could not be set up. It is declared ahead of the backend and so released after it.
    std::shared_ptr<void> held = c.before ? c.before(folder) : std::make_shared<int>();
    if (!held) {
        GTEST_SKIP() << c.what << " cannot be had here";
    }
    const QString drawing = QDir(folder).filePath(QStringLiteral("A1.dxf"));
    const QString backup = cad::backupPathOf(drawing);
    {
        QFile bak(backup);
        ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
        bak.write("the previous backup\n");
    }
    auto backend = makeBackend(kind);
    ASSERT_TRUE(backend->start(titleFixture(c.extraLines), folder)) << backend->error().toStdString();
    const host::Attachment a = backend->connector().attach();
    ASSERT_TRUE(a.app);
    auto title = host::queryInterface<IAcadBlockReference>(a.app->ActiveDocument()->ModelSpace()->Item(Variant(qint32(1))));
    host::queryInterface<IAcadAttributeReference>(title->GetAttributes().array().at(0).object())
        ->setTextString(QStringLiteral("Second floor"));
    host::flushWrites(*a.app);

    // Unlike `held`, a null here does not skip the case: changing or deleting the drawing leaves
    // nothing to hold.
    const std::shared_ptr<void> condition = c.after ? c.after(drawing) : nullptr;
    // Sampled once the condition is in place, so a deleted drawing is expected to stay missing,
    // not to be created again by the refused save.
    const bool existed = QFileInfo::exists(drawing);
    // The isFile check keeps the FIFO from being read: opening one that has no writer would block
    // the test.
    const QByteArray before = existed && QFileInfo(drawing).isFile() ? bytesOf(drawing) : QByteArray();
    const CommandOutcome outcome = a.app->ActiveDocument()->SendCommand(QStringLiteral("QSAVE\r"));
    ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("QSAVE"));
    EXPECT_FALSE(outcome.results[0].done);
    EXPECT_TRUE(outcome.results[0].message.contains(QString::fromUtf8(c.says))) << said(outcome);
    EXPECT_EQ(QFileInfo::exists(drawing), existed);
    if (existed && QFileInfo(drawing).isFile()) {
        EXPECT_EQ(bytesOf(drawing), before);
    }
    EXPECT_EQ(bytesOf(backup), "the previous backup\n");
    // Two files are the drawing and its .bak; one is the .bak alone, when the drawing was deleted.
    // Hidden catches leftover files with a leading dot, and System makes the FIFO count.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), existed ? 2 : 1)
        << QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u' ').toStdString();
}

TEST_P(CommandOutcomes, AQsaveRefusedLeavesTheDrawingAndItsBakAsTheyWere)
{
    const auto changed = [](const QString& drawing) -> std::shared_ptr<void> {
        QFile file(drawing);
        if (file.open(QIODevice::Append))
            file.write("999\nchanged by someone else\n");
        return nullptr;
    };
    const auto deleted = [](const QString& drawing) -> std::shared_ptr<void> {
        QFile::remove(drawing);
        return nullptr;
    };
    const auto fifo = [](const QString& drawing) -> std::shared_ptr<void> {
        // mkfifo fails when the path already exists, so the drawing has to go first.
        QFile::remove(drawing);
        ::mkfifo(QFile::encodeName(drawing).constData(), 0600);
        return nullptr;
    };
    const Refusal cases[] = {
        {"changed since it was opened", nullptr, changed, "変更されています"},
        {"deleted", nullptr, deleted, "cannot open"},
        {"a FIFO in its place", nullptr, fifo, "not a regular file"},
    };
    for (const Refusal& c : cases)
        expectRefusedQsave(GetParam(), m_dir.path(), c);
}

TEST_P(CommandOutcomes, AQsaveInAReadOnlyPlaceIsRefused)
{
    // Null says the path could not be made read-only. expectRefusedQsave does not skip on a null
    // from `after`, so the loop below has to probe first.
    const auto readOnly = [](const QString& path) -> std::shared_ptr<void> {
        auto guard = std::make_shared<ReadOnlyPath>(path);
        return guard->ok() ? guard : nullptr;
    };
    const Refusal folder{"a read-only folder", nullptr,
                         [&](const QString& drawing) { return readOnly(QFileInfo(drawing).absolutePath()); },
                         "に保存できません"};
    const Refusal file{"a read-only drawing", nullptr, readOnly, "に保存できません"};
    for (const Refusal& c : {folder, file}) {
        // Probe first: the condition needs chmod, or the immutable attribute as root.
        const QString probe = m_dir.filePath(QStringLiteral("probe"));
        QFile(probe).open(QIODevice::WriteOnly);
        if (!ReadOnlyPath(probe).ok())
            GTEST_SKIP() << "no read-only files here";
        expectRefusedQsave(GetParam(), m_dir.path(), c);
    }
}

TEST_P(CommandOutcomes, AQsaveOnAFullDiskIsRefused)
{
    // The drawing fits, its .bak and new copy beside it do not.
    const Refusal full{"a full disk",
                       [](const QString& folder) -> std::shared_ptr<void> {
                           // This size and the 500 extra lines depend on each other: a smaller
                           // drawing could leave room for the save, and a larger one might not fit
                           // at all. The disk must be set up in `before`, since the drawing is
                           // then written onto it.
                           auto disk = std::make_shared<SmallDisk>(folder, 64 * 1024);
                           return disk->ok() ? disk : nullptr;
                       },
                       nullptr, "No space left on device", 500};
    expectRefusedQsave(GetParam(), m_dir.path(), full);
}

// PlotToDevice returns a bare true or false, so the reason for a refusal is looked up in the
// backend's command log instead.
TEST_P(CommandOutcomes, PlotToDeviceIsTrueOnlyWhenThePlotWasHandedOver)
{
    auto app = serve(titleFixture(), m_dir.path());
    ASSERT_TRUE(app);
    auto doc = app->ActiveDocument();
    auto config = doc->PlotConfigurations()->Add(QStringLiteral("TEST"), Variant(qint32(0)));
    config->setConfigName(QStringLiteral("PDF"));
    config->setStyleSheet(QStringLiteral("monochrome.ctb"));
    config->setPlotType(1);
    // No paper chosen: the client sends an empty name, and the device's default serves.
    config->setCanonicalMediaName(QString());
    EXPECT_EQ(doc->Plot()->PlotToDevice(Variant(QStringLiteral("PDF"))), Variant(true));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("A1-1.pdf"))));

    EXPECT_EQ(doc->Plot()->PlotToDevice(Variant(QStringLiteral("NoPrinter"))), Variant(false));
    // The device is valid again, so this failure has to come from the paper name.
    config->setCanonicalMediaName(QStringLiteral("Nosuch"));
    EXPECT_EQ(doc->Plot()->PlotToDevice(Variant(QStringLiteral("PDF"))), Variant(false));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("A1-2.pdf"))));

    QStringList log;
    for (const QJsonValue& line : m_backend->state()[u"commandLog"].toArray())
        log << line[u"text"].toString();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[A1.dxf] PlotToDevice sent: "))) << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("[A1.dxf] PlotToDevice failed: "))) << log[1].toStdString();
    EXPECT_TRUE(log[1].contains(QStringLiteral("NoPrinter"))) << log[1].toStdString();
    EXPECT_TRUE(log[2].contains(QStringLiteral("Nosuch"))) << log[2].toStdString();
}

TEST_P(CommandOutcomes, CommandTextWithoutALineEndIsRefusedPastTheCap)
{
    auto app = serve(titleFixture(), m_dir.path());
    ASSERT_TRUE(app);
    auto doc = app->ActiveDocument();
    // One half stays under the cap and two together go over it: with a cap of 100, they would be
    // 51 and then 102 characters.
    const QString half(cadcmd::kMaxPendingInput / 2 + 1, u'x');
    CommandOutcome outcome = doc->SendCommand(half);
    EXPECT_TRUE(outcome.results.isEmpty()) << said(outcome);
    outcome = doc->SendCommand(half);
    ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
    EXPECT_FALSE(outcome.results[0].done);
    EXPECT_TRUE(outcome.results[0].message.startsWith(QStringLiteral("Command text refused"))) << said(outcome);
    // The refused text is gone: the next line end enters nothing of it.
    outcome = doc->SendCommand(QStringLiteral("\rFROB\r"));
    // Had the refused text been kept, the leading \r would have entered it and added a second
    // result.
    ASSERT_EQ(outcome.results.size(), 1) << said(outcome);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("FROB"));
}

// The lambda makes test names end in InProcess or DBus instead of an index. A further BackendKind
// needs its own branch, since gtest requires unique names and anything but InProcess is called
// DBus.
INSTANTIATE_TEST_SUITE_P(Hosts, CommandOutcomes, ::testing::Values(BackendKind::InProcess, BackendKind::DBus),
                         [](const ::testing::TestParamInfo<BackendKind>& info) {
                             return info.param == BackendKind::InProcess ? "InProcess" : "DBus";
                         });

} // namespace
