// The checked writer on Windows: the read-only attribute, symbolic links,
// a file another program holds open, folders and devices.

#include "safefile_testing.h"

#include "fsobjects.h"

#include <QFileInfo>

#include <cerrno>
#include <windows.h>

namespace {

using namespace safefiletesting;

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

TEST_F(SafeFile, KeepsTheReadOnlyAttributeAndDoesNotReplaceAReadOnlyFile)
{
    const QString f = path("drawing.dxf");
    put(f, "old");
    safefile::writeFile(f, "new");
    EXPECT_EQ(fileBytes(f), "new");
    EXPECT_EQ(safefile::permissionsOf(f), std::optional<mode_t>(0666));

    // A backup made with a read-only drawing's bits is read-only too.
    const QString bak = path("drawing.bak");
    safefile::writeFile(bak, "old", {.mode = 0444});
    EXPECT_EQ(safefile::permissionsOf(bak), std::optional<mode_t>(0444));
    EXPECT_TRUE(::GetFileAttributesW(native(bak).c_str()) & FILE_ATTRIBUTE_READONLY);
    // The read-only attribute means: not to be replaced.
    try {
        safefile::writeFile(bak, "newer");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const safefile::WriteError& e) {
        EXPECT_EQ(e.path(), bak);
        EXPECT_EQ(e.error(), EACCES) << e.what();
        EXPECT_EQ(e.japaneseReason(), QStringLiteral("書き込む権限がありません"));
    }
    EXPECT_EQ(fileBytes(bak), "old");
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("drawing.bak"), QStringLiteral("drawing.dxf")}));
    ::SetFileAttributesW(native(bak).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SafeFile, FollowsASymbolicLinkToTheFile)
{
    const QString target = path("target.txt");
    put(target, "old");
    const QString link = path("link.txt");
    if (!fsobjects::makeSymlink(target, link))
        GTEST_SKIP() << "this user may not make symbolic links here";
    safefile::writeFile(link, "new");
    EXPECT_EQ(fileBytes(target), "new");
    EXPECT_TRUE(QFileInfo(link).isSymbolicLink());
}

// A file that another program holds open without sharing it cannot be
// replaced: the error says so and the file keeps its bytes.
TEST_F(SafeFile, AFileAnotherProgramHoldsIsReportedAndKept)
{
    const QString f = path("plot.pdf");
    put(f, "old");
    const HANDLE held = ::CreateFileW(native(f).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        safefile::writeFile(f, "new");
        ADD_FAILURE() << "no error";
    } catch (const safefile::WriteError& e) {
        EXPECT_EQ(e.path(), f);
        EXPECT_TRUE(e.error() == EBUSY || e.error() == EACCES) << e.what();
        EXPECT_FALSE(e.reason().isEmpty());
    }
    EXPECT_THROW(safefile::appendToFile(f, "more"), safefile::WriteError);
    ::CloseHandle(held);
    EXPECT_EQ(fileBytes(f), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plot.pdf")});
}

TEST_F(SafeFile, RefusesToReplaceAFolderOrADevice)
{
    for (const QString& target : {dir.path(), fsobjects::deviceFile()}) {
        SCOPED_TRACE(target.toStdString());
        try {
            safefile::writeFile(target, "x");
            ADD_FAILURE() << "no error";
        } catch (const safefile::WriteError& e) {
            EXPECT_EQ(e.error(), safefile::kNotRegularFile) << e.what();
        }
    }
    EXPECT_THROW(safefile::appendToFile(fsobjects::deviceFile(), "x"), safefile::WriteError);
}

} // namespace
