// The temporary folder of a set's sheets: made fresh for each run, gone with
// the run, also when the run is stopped (SIGTERM on Linux, Ctrl+Break on
// Windows), and what a killed run left is cleared by the next.

#include "plotting/sheetfolder.h"

#include "../common/qtprinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

using namespace Qt::StringLiterals;

void put(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
}

TEST(SheetFolder, MadeFreshInTheTemporaryFolderAndGoneWithItsSheets)
{
    QString path;
    {
        SheetFolder one;
        SheetFolder two;
        ASSERT_TRUE(one.valid()) << one.errorString().toStdString();
        ASSERT_TRUE(two.valid()) << two.errorString().toStdString();
        EXPECT_NE(one.path(), two.path());
        path = one.path();
        const QFileInfo info(path);
        EXPECT_TRUE(info.isDir());
        EXPECT_EQ(QFileInfo(info.absolutePath()).canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
        EXPECT_TRUE(info.fileName().startsWith(u"tarnwick-set-%1-"_s.arg(QCoreApplication::applicationPid())))
            << info.fileName().toStdString();
        put(path + u"/sheet-00001.pdf"_s);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SheetFolder, FoldersOfRunsThatAreGoneAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = u"tarnwick-set-%1-aaaaaa"_s.arg(QCoreApplication::applicationPid());
    const QStringList kept = {own, u"tarnwick-set-x-bbbbbb"_s, u"other-folder"_s};
    for (const QString& name : kept)
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    // A process number no process has: above Linux's pid_max, and not a
    // multiple of four as Windows' are.
    const QString stale = u"tarnwick-set-%1-cccccc"_s.arg(0x7ffffffe);
    ASSERT_TRUE(QDir(dir.path()).mkdir(stale));
    put(dir.filePath(stale + u"/sheet-00001.pdf"_s));
    EXPECT_EQ(SheetFolder::removeStale(dir.path()), 1);
    QStringList left = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}

// Run by the test below in a process of its own: holds a sheet folder with a
// sheet in it, says where, and waits to be stopped.
TEST(SheetFolder, DISABLED_HoldsAFolderUntilStopped)
{
    SheetFolder folder;
    ASSERT_TRUE(folder.valid());
    put(folder.path() + u"/sheet-00001.pdf"_s);
    std::cout << "FOLDER " << folder.path().toStdString() << std::endl;
    // Stopped long before this ends; a lost parent does not leave it behind for long.
    for (int i = 0; i < 600; ++i) {
#ifdef _WIN32
        ::Sleep(100);
#else
        ::usleep(100000);
#endif
    }
}

TEST(SheetFolder, ARunStoppedMidwayRemovesItsFolder)
{
    QProcess run;
#ifdef _WIN32
    // A console to share (a test run's output may be a pipe), and a process
    // group of its own, so that Ctrl+Break reaches the run alone.
    if (!::GetConsoleWindow())
        ::AllocConsole();
    run.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NEW_PROCESS_GROUP; });
#endif
    run.start(QCoreApplication::applicationFilePath(),
              {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=SheetFolder.DISABLED_HoldsAFolderUntilStopped"_s});
    ASSERT_TRUE(run.waitForStarted(60000));
    QString folder;
    while (folder.isEmpty() && run.waitForReadyRead(60000)) {
        while (run.canReadLine()) {
            const QString line = QString::fromLocal8Bit(run.readLine()).trimmed();
            if (line.startsWith(u"FOLDER "_s))
                folder = line.mid(7);
        }
    }
    ASSERT_FALSE(folder.isEmpty()) << run.readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo(folder).isDir());
#ifdef _WIN32
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(run.processId()))) {
        const DWORD error = ::GetLastError();
        run.kill();
        run.waitForFinished();
        QDir(folder).removeRecursively();
        // Wine 8 without a console window answers ERROR_INVALID_ACCESS.
        GTEST_SKIP() << "no console control event can be sent here (error " << error << ")";
    }
#else
    ASSERT_EQ(::kill(pid_t(run.processId()), SIGTERM), 0);
#endif
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus() == QProcess::CrashExit || run.exitCode() != 0, true) << "the stop ended the run";
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    QDir(folder).removeRecursively();
}

} // namespace
