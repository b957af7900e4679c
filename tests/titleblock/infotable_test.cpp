// A table's folder column finds its drawing's row as the edition compares
// folders: the exact text on Linux; on Windows whatever names the same folder.

#include "config/attdefs.h"
#include "model/gridmodel.h"
#include "titleblock/infotable.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

#ifdef _WIN32
// Checks which grid row an imported table updates when the table names a folder as well as a file.
// The fixture builds a grid with one drawing row, whose folder sits in the last column; the test
// imports a one-row table for each folder spelling and reads the match count, the unmatched rows
// and the title cell. The platform constant picks the expected answer.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class InfoTableFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AttDefs.clear();
        AttDefs.resize(3);
        AttDefs[2].TxtStr = u"図面名称"_s;
        grid.setRows(2);
        grid.setCell(0, 0, u"No."_s);
        grid.setCell(1, 0, u"ファイル名"_s);
        grid.setCell(2, 0, u"図面名称"_s);
        grid.setAcquired(0, 1, u"1"_s);
        grid.setAcquired(1, 1, u"図面1.dwg"_s);
        grid.setAcquired(2, 1, u"old"_s);
        grid.setAcquired(grid.cols() - 1, 1, u"C:\\図面\\"_s);
    }
    void TearDown() override { AttDefs.clear(); }

    GridModel grid{6};
};

TEST_F(InfoTableFolderTest, TheFolderColumnMatchesAsTheSystemComparesFolders)
{
    const struct
    {
        QString folder;
        bool posix, windows;
    } cases[] = {
        {u"C:\\図面\\"_s, true, true},
        {u"c:\\図面"_s, false, true},
        {u"C:/図面/"_s, false, true},
        {u"C:\\図面\\sub\\"_s, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The cases share one grid, so the title goes back to old each time; otherwise the new
        // left by the first, matching case would fail the later cases that must not match.
        grid.setCell(2, 1, u"old"_s);
        const InfoImport result = importInfoTable(
            grid, {{u"ファイル名"_s, u"図面名称"_s, u"folder"_s}, {u"図面1.dwg"_s, u"new"_s, c.folder}}, QString());
        const bool matched = kWindows ? c.windows : c.posix;
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.rowsMatched, matched ? 1 : 0);
        EXPECT_EQ(result.unmatchedRows.isEmpty(), matched);
        EXPECT_EQ(grid.cell(2, 1), matched ? u"new"_s : u"old"_s);
    }
}

} // namespace
