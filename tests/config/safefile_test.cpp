// Writes that replace a file whole or leave it as it was.

#include "config/safefile.h"

#include "safefile_testing.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using safefile::Stage;

namespace {

using namespace safefiletesting;

// Every pass rewrites the old file, makes one stage fail through the fault hook and lets the other
// stages run, so the old bytes must survive a failure at that stage alone.
TEST_F(SafeFile, AFailureAtAnyStepLeavesTheOldFileWhole)
{
    for (const Stage stage : {Stage::Open, Stage::Write, Stage::Sync, Stage::Rename}) {
        SCOPED_TRACE(int(stage));
        const QString f = path("settings.ini");
        put(f, "[Plot]\nLastPrinter=old\n");
        // A nonzero return makes the stage fail with that errno value, and 0 lets it go ahead. The
        // value comes back through error() and reason() below.
        safefile::setFaultForTests([stage](Stage s, const QString&) { return s == stage ? ENOSPC : 0; });
        try {
            safefile::writeFile(f, "[Plot]\nLastPrinter=new\n");
            ADD_FAILURE() << "no error";
        } catch (const safefile::WriteError& e) {
            EXPECT_EQ(e.path(), f);
            EXPECT_EQ(e.reason(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
            // tarnwick's messages say it in Japanese.
            EXPECT_EQ(e.error(), ENOSPC);
            EXPECT_EQ(e.japaneseReason(), QStringLiteral("ディスクに空きがありません"));
            EXPECT_EQ(e.japaneseMessage(), f + QStringLiteral(": ディスクに空きがありません"));
        }
        EXPECT_EQ(fileBytes(f), "[Plot]\nLastPrinter=old\n");
        // entries() also lists hidden and system files, so a temporary file left behind would show
        // up as a second name.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("settings.ini")});
        safefile::setFaultForTests(nullptr);
    }
}

// A caller that abandons the write at the last moment leaves the old file
// and no temporary one.
TEST_F(SafeFile, AWriteAbandonedBeforeTheReplaceLeavesTheOldFile)
{
    const QString f = path("drawing.dxf");
    put(f, "old");
    bool asked = false;
    const auto abandon = [&asked] {
        asked = true;
        throw std::runtime_error("the host is quitting");
    };
    EXPECT_THROW(safefile::writeFile(f, "new", {.beforeReplace = abandon}), std::runtime_error);
    // EXPECT_THROW alone would also pass if the write failed before it reached the callback. The
    // flag shows that the callback ran.
    EXPECT_TRUE(asked);
    EXPECT_EQ(fileBytes(f), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("drawing.dxf")});
}

TEST_F(SafeFile, InPlaceFallbackWhenTheFolderTakesNoNewFile)
{
    const QString f = path("config.tsv");
    // The old line is longer than the new one, so an in-place write that did not cut the file
    // would leave a tail of old bytes.
    put(f, "a long old line that is longer than the new one\n");
    int opens = 0;
    // The && keeps opens from counting other stages. The first open gets EACCES and later ones
    // pass, so the counter has to go back to 0 before the next write if its first open is to be
    // refused too.
    safefile::setFaultForTests([&opens](Stage s, const QString&) { return s == Stage::Open && opens++ == 0 ? EACCES : 0; });
    EXPECT_THROW(safefile::writeFile(f, "new\n"), safefile::WriteError) << "no fallback unless asked";
    opens = 0;
    safefile::writeFile(f, "new\n", {.inPlaceFallback = true});
    EXPECT_EQ(fileBytes(f), "new\n");

    opens = 0;
    // Here the first open is refused, the second passes and writing then fails with ENOSPC. The
    // file must still read "new\n", although the fallback had already opened it for the longer
    // text.
    safefile::setFaultForTests([&opens](Stage s, const QString&) {
        if (s == Stage::Open)
            return opens++ == 0 ? EACCES : 0;
        return s == Stage::Write ? ENOSPC : 0;
    });
    EXPECT_THROW(safefile::writeFile(f, "newer and much longer than before\n", {.inPlaceFallback = true}),
                 safefile::WriteError);
    EXPECT_EQ(fileBytes(f), "new\n");
}

TEST_F(SafeFile, AFailedAppendLeavesNoHalfLine)
{
    const QString log = path("plot-runs.tsv");
    safefile::appendToFile(log, "line 1\n");
    safefile::appendToFile(log, "line 2\n");
    EXPECT_EQ(fileBytes(log), "line 1\nline 2\n");
    // By the sync stage the third line may already be in the file, so the append has to take it
    // back to pass the check below.
    safefile::setFaultForTests([](Stage s, const QString&) { return s == Stage::Sync ? EIO : 0; });
    EXPECT_THROW(safefile::appendToFile(log, "line 3\n"), safefile::WriteError);
    EXPECT_EQ(fileBytes(log), "line 1\nline 2\n");
    // The sync fault is still set. This log did not exist before, so undoing the append means
    // removing the file rather than cutting it to zero length.
    const QString fresh = path("update-runs.tsv");
    EXPECT_THROW(safefile::appendToFile(fresh, "line 1\n"), safefile::WriteError);
    EXPECT_FALSE(QFile::exists(fresh)) << "a failed first append leaves no empty log";
}

// The real thing: a small tmpfs filled up. A write under 16 KiB is the one
// that buffered writers lose.
TEST_F(SafeFile, AFullDiskIsReportedAndTheOldFileStays)
{
    const SmallDisk disk(path("small"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString mnt = disk.path();

    const QString f = mnt + QStringLiteral("/drawing.dxf");
    // With 4 KiB pages, 6000 bytes take two pages and leave 2192 bytes free in the second. The
    // 8000-byte append below can thus start even on a full disk and run out partway, which leaves
    // a partial line to undo.
    const QByteArray old(6000, 'o');
    put(f, old);
    // Fill what is left.
    {
        QFile filler(mnt + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // Without flush() the last blocks could sit in QFile's buffer and the disk would not be
        // full yet. The loop ends at the first short write or failed flush.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    EXPECT_THROW(safefile::writeFile(f, QByteArray(8000, 'n')), safefile::WriteError);
    EXPECT_EQ(fileBytes(f), old);
    EXPECT_THROW(safefile::appendToFile(f, QByteArray(8000, 'n')), safefile::WriteError);
    EXPECT_EQ(fileBytes(f), old);
    // The two files are the drawing and the filler. A third would be a temporary file left by the
    // failed write.
    EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
