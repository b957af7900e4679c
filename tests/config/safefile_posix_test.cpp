// The checked writer on POSIX: permission bits, links, pipes and a real
// full disk (a small tmpfs, where one can be mounted).

#include "safefile_testing.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace safefiletesting;

TEST_F(SafeFile, ReplacesTheFileAndKeepsItsPermissionBits)
{
    const QString f = path("drawing.dxf");
    put(f, "old contents", 0600);
    safefile::writeFile(f, "new");
    EXPECT_EQ(readAll(f), "new");
    EXPECT_EQ(safefile::permissionsOf(f), std::optional<mode_t>(0600));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("drawing.dxf")}); // no temporary left

    const QString bak = path("drawing.bak");
    safefile::writeFile(bak, "old contents", {.mode = safefile::permissionsOf(f)});
    EXPECT_EQ(safefile::permissionsOf(bak), std::optional<mode_t>(0600));
}


TEST_F(SafeFile, FollowsALinkToTheFile)
{
    const QString target = path("target.txt");
    put(target, "old");
    const QString link = path("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    safefile::writeFile(link, "new");
    EXPECT_EQ(readAll(target), "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Each step that can fail leaves the old bytes and no temporary file, and
// names the file and the reason.

TEST_F(SafeFile, RefusesToReplaceWhatIsNoRegularFile)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_THROW(safefile::writeFile(fifo, "x"), safefile::WriteError);
    EXPECT_THROW(safefile::appendToFile(fifo, "x"), safefile::WriteError);
    EXPECT_THROW(safefile::writeFile(dir.path(), "x"), safefile::WriteError);
}

// A folder that takes no new file: the file is rewritten in place, and a
// failure there still leaves the old bytes.

// The real thing: a small tmpfs filled up. A write under 16 KiB is the one
// that buffered writers lose.
TEST_F(SafeFile, AFullDiskIsReportedAndTheOldFileStays)
{
    const QString mnt = path("small");
    ASSERT_TRUE(QDir().mkdir(mnt));
    if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mnt)};

    const QString f = mnt + QStringLiteral("/drawing.dxf");
    const QByteArray old(6000, 'o');
    put(f, old);
    // Fill what is left.
    {
        QFile filler(mnt + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    EXPECT_THROW(safefile::writeFile(f, QByteArray(8000, 'n')), safefile::WriteError);
    EXPECT_EQ(readAll(f), old);
    EXPECT_THROW(safefile::appendToFile(f, QByteArray(8000, 'n')), safefile::WriteError);
    EXPECT_EQ(readAll(f), old);
    EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
