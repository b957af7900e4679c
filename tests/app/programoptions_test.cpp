// The program's own options, run as the real program without a display:
// nothing that needs no window may need a screen, and what does fails fast.

#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Runs a copy of the program in its own folder (it writes its setting files
// beside itself), with the display variables removed and no session bus.
ProgramRun runProgram(const QTemporaryDir& dir, const QStringList& args, const QString& platform = QString(),
                      const QProcessEnvironment& extra = QProcessEnvironment())
{
    const QString program = dir.filePath(u"tarnwick"_s);
    if (!QFile::exists(program))
        QFile::copy(QStringLiteral(TARNWICK_BIN), program);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    if (!platform.isEmpty())
        env.insert(u"QT_QPA_PLATFORM"_s, platform);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + dir.filePath(u"no-bus"_s));
    env.insert(extra);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    return finishRun(p, 60000);
}

// An empty file at path, where the program expects a folder.
bool makeEmptyFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

struct OptionCase
{
    const char* name;
    QStringList args;
    const char* platform; // QT_QPA_PLATFORM, or "" for none
    int rc;
    const char* out; // pattern of standard output
    const char* err; // pattern of standard error
};

// Failure messages name the case.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgramOptions : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(ProgramOptions, ExitCodeAndMessages)
{
    const OptionCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramRun r = runProgram(dir, c.args, QString::fromUtf8(c.platform));
    EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
    const QRegularExpression out(QString::fromUtf8(c.out), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression err(QString::fromUtf8(c.err), QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(out.match(r.out).hasMatch()) << r.out.toStdString();
    EXPECT_TRUE(err.match(r.err).hasMatch()) << r.err.toStdString();
}

// Every line an error writes is headed "tarnwick: ".
const char kUsageError[] = "^tarnwick: [^\n]+\n(tarnwick: [^\n]*\n)*tarnwick: [^\n]*--help[^\n]*\n$";
const char kNoDisplay[] = "^tarnwick: ウィンドウを開くディスプレイがありません[^\n]*\n$";

INSTANTIATE_TEST_SUITE_P(
    WithoutDisplay, ProgramOptions,
    ::testing::Values(
        OptionCase{"Version", {u"--version"_s}, "", 0, "^tarnwick 0\\.98\n$", "^$"},
        OptionCase{"Help", {u"--acquire"_s, u"--help"_s}, "", 0, "\nウィンドウのオプション:\n", "^$"},
        OptionCase{"UnknownOption", {u"--bogus"_s}, "", 2, "^$", kUsageError},
        OptionCase{"UnknownOptionInJapanese", {u"--bogus"_s}, "", 2, "^$", "^tarnwick: オプション --bogus はありません\n"},
        OptionCase{"MissingValueInJapanese", {u"--screenshots"_s}, "", 2, "^$", "^tarnwick: --screenshots には値を指定します\n"},
        OptionCase{"UnknownOptionOnScreen", {u"--bogus"_s}, "offscreen", 2, "^$", kUsageError},
        OptionCase{"StrayArgument", {u"--acquire"_s, u"--now"_s}, "", 2, "^$", kUsageError},
        OptionCase{"UntickLetters", {u"--untick"_s, u"x"_s}, "", 2, "^$", "^tarnwick: --untick [^\n]*行の位置[^\n]*'x'[^\n]*\ntarnwick: "},
        OptionCase{"UntickZero", {u"--untick"_s, u"2,0"_s}, "", 2, "^$", kUsageError},
        OptionCase{"UntickEmptyItem", {u"--untick"_s, u"2,,4"_s}, "", 2, "^$", kUsageError},
        OptionCase{"UntickWithoutRows", {u"--untick"_s}, "", 2, "^$", kUsageError},
        OptionCase{"WindowAlone", {}, "", 1, "^$", kNoDisplay},
        OptionCase{"Acquire", {u"--acquire"_s}, "", 1, "^$", kNoDisplay},
        OptionCase{"Untick", {u"--untick"_s, u"2"_s}, "", 1, "^$", kNoDisplay}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(ProgramScreenshots, FolderThatCannotBeWrittenIsOneErrorAndExitOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where a folder should be stops root as well as anyone.
    ASSERT_TRUE(makeEmptyFile(dir.filePath(u"taken"_s)));
    const ProgramRun r = runProgram(dir, {u"--screenshots"_s, dir.filePath(u"taken/shots"_s)});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.startsWith(u"tarnwick: "_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath(u"taken/shots"_s))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
}

TEST(ProgramScreenshots, WithoutDisplayPicturesEveryPageAndExitsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = dir.filePath(u"new/shots"_s);
    const ProgramRun r = runProgram(dir, {u"--screenshots"_s, shots, u"--untick"_s, u"2"_s});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    for (int page = 1; page <= 3; ++page) {
        const QString path = QDir(shots).filePath(u"tarnwick-page%1.png"_s.arg(page));
        EXPECT_TRUE(r.out.contains(u"screenshot: "_s + path)) << r.out.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
    }
    // No host on the bus: the message box's text goes to stderr instead.
    EXPECT_TRUE(r.err.contains(u"有効な BricsCAD が見つかりません"_s)) << r.err.toStdString();
}

// Qt's own warnings are headed as the program's messages are.
TEST(ProgramScreenshots, LibraryWarningsAreHeadedToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // GIVEN a runtime folder that is a file, which Qt warns about
    const QString runtime = dir.filePath(u"runtime"_s);
    ASSERT_TRUE(makeEmptyFile(runtime));
    QProcessEnvironment extra;
    extra.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    // WHEN the window takes its pictures without a display
    const ProgramRun r = runProgram(dir, {u"--screenshots"_s, dir.filePath(u"shots"_s)}, QString(), extra);
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // THEN the warning is there, and every line starts "tarnwick: "
    EXPECT_TRUE(r.err.contains(u"tarnwick: QStandardPaths: "_s)) << r.err.toStdString();
    for (const QString& line : r.err.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(u"tarnwick: "_s)) << line.toStdString();
}

} // namespace
