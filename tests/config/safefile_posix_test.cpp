// The checked writer on POSIX: permission bits, links and pipes.

#include "safefile_testing.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace safefiletesting;

TEST_F(SafeFile, ReplacesTheFileAndKeepsItsPermissionBits)
{
    const QString f = path("drawing.dxf");
    put(f, "old contents", 0600);
    safefile::writeFile(f, "new");
    EXPECT_EQ(fileBytes(f), "new");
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
    EXPECT_EQ(fileBytes(target), "new");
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

} // namespace
