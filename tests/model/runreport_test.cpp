// The run log: each run appends its lines whole, or, when the append fails,
// the log stays as it was and the caller is told.

#include "config/safefile.h"
#include "model/runreport.h"

#include "../config/fsobjects.h"
#include "../config/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace Qt::StringLiterals;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

RunReport reportOf(int drawings, const QString& detail = {})
{
    RunReport report(u"plot"_s);
    for (int i = 1; i <= drawings; ++i)
        report.add({u"A-%1.dxf"_s.arg(i), u"PLOT\ta"_s, RunOutcome::Done, detail});
    return report;
}

class RunLog : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { safefile::setFaultForTests(nullptr); }
    QTemporaryDir dir;
};

TEST_F(RunLog, AppendsOneLinePerDrawingCreatingTheFolder)
{
    const QString log = dir.filePath(u"state/tarnwick/plot-runs.tsv"_s);
    ASSERT_TRUE(reportOf(2).appendTsv(log));
    ASSERT_TRUE(reportOf(1).appendTsv(log));
    const QList<QByteArray> lines = readAll(log).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[1].endsWith("\tplot\tA-2.dxf\tdone\t\tPLOT\\ta")) << lines[1].constData();
}

TEST_F(RunLog, AFailedAppendLeavesTheLogAsItWas)
{
    const QString log = dir.filePath(u"update-runs.tsv"_s);
    ASSERT_TRUE(reportOf(2).appendTsv(log));
    const QByteArray before = readAll(log);
    for (const safefile::Stage stage : {safefile::Stage::Open, safefile::Stage::Write, safefile::Stage::Sync}) {
        for (const int error : {ENOSPC, EIO}) {
            SCOPED_TRACE(std::strerror(error));
            SCOPED_TRACE(int(stage));
            safefile::setFaultForTests([=](safefile::Stage at, const QString&) { return at == stage ? error : 0; });
            EXPECT_FALSE(reportOf(3).appendTsv(log));
            EXPECT_EQ(readAll(log), before);
        }
    }
    safefile::setFaultForTests(nullptr);

    // No log can be made where its folder should be a file.
    QFile blocker(dir.filePath(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(reportOf(1).appendTsv(dir.filePath(u"blocked/tarnwick/plot-runs.tsv"_s)));
    // Nor where the log itself is a folder.
    ASSERT_TRUE(QDir().mkdir(dir.filePath(u"folder.tsv"_s)));
    EXPECT_FALSE(reportOf(1).appendTsv(dir.filePath(u"folder.tsv"_s)));
}

// A log that is a link to a drawing, or names one, is not written to.
TEST_F(RunLog, ALogThatLeadsToADrawingIsNotTouched)
{
    const QString drawing = dir.filePath(u"A-101.dxf"_s);
    {
        QFile f(drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
    }
    const QByteArray before = readAll(drawing);
    const QString log = dir.filePath(u"plot-runs.tsv"_s);
    // Where no symbolic link can be made (Wine), the drawing's own name is checked alone.
    const bool linked = fsobjects::makeSymlink(drawing, log);
    const QString reasons[] = {u"図面 %1 へのリンクです"_s.arg(drawing), u"図面の名前です (.dxf)"_s};
    int i = linked ? 0 : 1;
    for (const QString& path : linked ? QStringList{log, drawing} : QStringList{drawing}) {
        QString why;
        EXPECT_FALSE(reportOf(2).appendTsv(path, &why));
        EXPECT_EQ(why, reasons[i++]);
    }
    EXPECT_EQ(readAll(drawing), before);
}

// A disk full to the last block, where a tmpfs can be mounted (root).
TEST_F(RunLog, AFullDiskLeavesNoHalfLine)
{
    const SmallDisk disk(dir.filePath(u"small"_s));
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString mnt = disk.path();

    const QString log = mnt + u"/plot-runs.tsv"_s;
    ASSERT_TRUE(reportOf(2).appendTsv(log));
    const QByteArray before = readAll(log);
    {
        QFile filler(mnt + u"/filler"_s);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    // More than is left of the log's page: part of it would fit.
    EXPECT_FALSE(reportOf(40, QString(200, u'x')).appendTsv(log));
    EXPECT_EQ(readAll(log), before);
}

} // namespace

namespace {

// The window's report reads in the summary's words; the record keeps the
// documented outcome words that scripts read.
TEST(RunReportWords, PeopleReadJapaneseOutcomesAndTheRecordKeepsTheDocumentedWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RunReport report(u"plot"_s);
    const struct {
        RunOutcome outcome;
        const char16_t* label;
        const char* name;
    } cases[] = {
        {RunOutcome::Done, u"完了", "done"},
        {RunOutcome::Unchanged, u"変更なし", "unchanged"},
        {RunOutcome::Unticked, u"チェックなし", "unticked"},
        {RunOutcome::Stopped, u"中止", "stopped"},
        {RunOutcome::Skipped, u"スキップ", "skipped"},
        {RunOutcome::Failed, u"失敗", "failed"},
        {RunOutcome::NotAttempted, u"未実行", "not attempted"},
        {RunOutcome::NotListed, u"一覧にない", "not listed"},
    };
    for (const auto& c : cases)
        report.add({u"%1.dxf"_s.arg(QLatin1String(c.name)), QString(), c.outcome, u"理由"_s});
    const QString log = dir.filePath(u"plot-runs.tsv"_s);
    ASSERT_TRUE(report.appendTsv(log));
    const QStringList readable = report.readableText().split(u'\n', Qt::SkipEmptyParts);
    const QStringList recorded = QString::fromUtf8(readAll(log)).split(u'\n', Qt::SkipEmptyParts);
    const QStringList text = report.text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(readable.size(), std::size(cases));
    ASSERT_EQ(recorded.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(readable[i].section(u'\t', 1, 1), QString::fromUtf16(cases[i].label));
        EXPECT_EQ(recorded[i].section(u'\t', 3, 3), QLatin1String(cases[i].name));
        EXPECT_EQ(text[i].section(u'\t', 1, 1), QLatin1String(cases[i].name));
    }
}

} // namespace

namespace {

// Run records go to the user's state folder: XDG's on Linux (the test
// environment sets XDG_STATE_HOME), the local application data on Windows
// (Wine sets LOCALAPPDATA as Windows does).
TEST(RunReportState, RecordsLieInTheUsersStateFolder)
{
#ifdef _WIN32
    const QString base = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
#else
    const QString base = qEnvironmentVariable("XDG_STATE_HOME");
#endif
    ASSERT_FALSE(base.isEmpty());
    EXPECT_EQ(RunReport::stateFilePath(u"plot-runs.tsv"_s).compare(base + u"/tarnwick/plot-runs.tsv"_s,
                                                                   Qt::CaseInsensitive),
              0)
        << RunReport::stateFilePath(u"plot-runs.tsv"_s).toStdString();
}

} // namespace
