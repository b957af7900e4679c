// tarnwick.exe's command line as Windows gives it: the wide command line
// (names the ANSI code page cannot hold come through), UTF-8 bytes into
// pipes, wide text into the console it was started from, and the exit codes
// of the Linux program. The program is a window program (no console of its
// own): a subcommand attaches to its starter's console.

#include "host/attach.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace Qt::StringLiterals;

struct ProgramRun
{
    int rc = -1;
    QByteArray out, err;
};

ProgramRun runRedirected(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TARNWICK_EXE), args);
    ProgramRun r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(60000))
        return r;
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString utf8(const QByteArray& bytes)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    EXPECT_FALSE(decode.hasError()) << "not UTF-8: " << bytes.toHex().toStdString();
    return text;
}

// A name no ANSI code page holds whole: Japanese, a Latin letter with a mark
// and a character beyond the BMP.
QString unusualFile(const QTemporaryDir& dir)
{
    return QDir::toNativeSeparators(dir.filePath(u"図面ä😀.tsv"_s));
}

TEST(ConsoleWindowsTest, RedirectedStreamsGetUtf8AndTheWideArgumentsComeThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = unusualFile(dir);
    const ProgramRun update = runRedirected({u"update"_s, missing});
    EXPECT_EQ(update.rc, 1);
    EXPECT_TRUE(update.out.isEmpty()) << update.out.toStdString();
    EXPECT_EQ(utf8(update.err), u"tarnwick: %1 を読めません: ファイルがありません\n"_s.arg(missing));

    const ProgramRun help = runRedirected({u"help"_s, u"list"_s});
    EXPECT_EQ(help.rc, 0);
    EXPECT_TRUE(utf8(help.out).startsWith(u"使い方: tarnwick list"_s)) << help.out.toStdString();

    // The help names the run logs' folder as Windows users know it.
    const ProgramRun plotHelp = runRedirected({u"help"_s, u"plot"_s});
    EXPECT_TRUE(utf8(plotHelp.out).contains(u"%LOCALAPPDATA%\\tarnwick\\plot-runs.tsv"_s)) << plotHelp.out.toStdString();

    const ProgramRun usage = runRedirected({u"list"_s, u"--bogus"_s});
    EXPECT_EQ(usage.rc, 2);
    EXPECT_TRUE(utf8(usage.err).startsWith(u"tarnwick: オプション --bogus はありません\n"_s)) << usage.err.toStdString();
}

// A window program: Windows opens no console window when it starts.
TEST(ConsoleWindowsTest, TheProgramIsAWindowProgram)
{
    QFile exe(QStringLiteral(TARNWICK_EXE));
    ASSERT_TRUE(exe.open(QIODevice::ReadOnly));
    const QByteArray head = exe.read(4096);
    ASSERT_GE(head.size(), 0x40);
    const auto word = [&](qsizetype at) { return quint16(uchar(head[at]) | uchar(head[at + 1]) << 8); };
    const qsizetype pe = qsizetype(word(0x3C)) | qsizetype(word(0x3E)) << 16;
    ASSERT_LT(pe + 24 + 70, head.size());
    ASSERT_EQ(head.mid(pe, 4), QByteArray("PE\0\0", 4));
    // The optional header follows the 20-byte file header; its subsystem
    // field lies at offset 68 in both layouts.
    EXPECT_EQ(word(pe + 24 + 68), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// No host serves in the run's prefix while this runs (the COM tests that
// register and serve one hold the same lock).
TEST(ConsoleWindowsTest, WithoutARunningHostTheCommandsFailWithTheCause)
{
    const ProgramRun list = runRedirected({u"list"_s});
    EXPECT_EQ(list.rc, 1);
    const QString err = utf8(list.err);
    EXPECT_TRUE(err.contains(host::noHostMessage())) << list.err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(host::kHostProgId))) << list.err.toStdString();
}

// The whole screen buffer of this process's console, line by line.
QString consoleText()
{
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return QString();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    QString text;
    if (GetConsoleScreenBufferInfo(out, &info)) {
        std::vector<wchar_t> line(size_t(info.dwSize.X));
        for (SHORT y = 0; y < info.dwSize.Y; ++y) {
            DWORD read = 0;
            if (ReadConsoleOutputCharacterW(out, line.data(), DWORD(line.size()), COORD{0, y}, &read))
                text += QString::fromWCharArray(line.data(), int(read)).trimmed() + u'\n';
        }
    }
    CloseHandle(out);
    return text;
}

TEST(ConsoleWindowsTest, InTheStartersConsoleTheTextIsWrittenWide)
{
    // A console of the test's own, which the program finds as its parent's.
    FreeConsole();
    if (!AllocConsole())
        GTEST_SKIP() << "no console can be made here (error " << GetLastError() << ")";
    // Wide enough that no line wraps.
    if (const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE); screen && screen != INVALID_HANDLE_VALUE)
        SetConsoleScreenBufferSize(screen, COORD{1000, 200});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = QDir::toNativeSeparators(dir.filePath(u"図面ä.tsv"_s));
    std::wstring command = (u"\"%1\" update \"%2\""_s.arg(QDir::toNativeSeparators(QStringLiteral(TARNWICK_EXE)), missing))
                               .toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << GetLastError();
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD rc = 0;
    GetExitCodeProcess(process.hProcess, &rc);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const QString screen = consoleText();
    FreeConsole();
    EXPECT_EQ(rc, 1u);
    // Mis-decoded bytes would show as other characters.
    EXPECT_TRUE(screen.contains(u"tarnwick: %1 を読めません: ファイルがありません"_s.arg(missing)))
        << screen.trimmed().toStdString();
}

} // namespace
