// Drawing folders as each edition names them: a drawing's file from DWGPREFIX
// and DWGNAME, a written folder against the host's, and acquisition, which
// lists only the folders whose text is exactly the active drawing's.

#include "drawings/folderpath.h"
#include "drawings/opendrawings.h"
#include "formfixture.h"

#include <QLineEdit>

namespace {

using namespace Qt::StringLiterals;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(FolderPathTest, TheDrawingsFileTakesTheSeparatorItsFolderLacks)
{
    const struct
    {
        QString folder, name, posix, windows;
    } cases[] = {
        {u"/proj/a/"_s, u"A.dxf"_s, u"/proj/a/A.dxf"_s, u"/proj/a/A.dxf"_s},
        {u"/proj/a"_s, u"A.dxf"_s, u"/proj/a/A.dxf"_s, u"/proj/a\\A.dxf"_s},
        {u"C:\\図面\\"_s, u"図面1.dwg"_s, u"C:\\図面\\/図面1.dwg"_s, u"C:\\図面\\図面1.dwg"_s},
        {u"c:\\図面"_s, u"図面1.dwg"_s, u"c:\\図面/図面1.dwg"_s, u"c:\\図面\\図面1.dwg"_s},
        {u"C:/図面/"_s, u"図面1.dwg"_s, u"C:/図面/図面1.dwg"_s, u"C:/図面/図面1.dwg"_s},
        {u"\\\\server\\share\\"_s, u"B.dwg"_s, u"\\\\server\\share\\/B.dwg"_s, u"\\\\server\\share\\B.dwg"_s},
        {u"C:"_s, u"B.dwg"_s, u"C:/B.dwg"_s, u"C:B.dwg"_s}, // the drive's current folder
        {QString(), u"B.dwg"_s, u"B.dwg"_s, u"B.dwg"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(drawingFile(c.folder, c.name), kWindows ? c.windows : c.posix);
    }
}

TEST(FolderPathTest, AWrittenFolderNamesTheHostsFolderAsTheSystemComparesThem)
{
    const struct
    {
        QString written, host;
        bool posix, windows;
    } cases[] = {
        {u"C:\\図面\\"_s, u"C:\\図面\\"_s, true, true},
        {u"c:\\図面"_s, u"C:\\図面\\"_s, false, true},
        {u"C:\\図面\\"_s, u"c:\\図面"_s, false, true},
        {u"C:/図面/"_s, u"C:\\図面\\"_s, false, true},
        {u"C:\\図面\\\\"_s, u"C:\\図面\\"_s, false, true},
        {u"C:\\ÄBC\\"_s, u"C:\\äbc\\"_s, false, true},
        {u"\\\\SERVER\\share"_s, u"\\\\server\\share\\"_s, false, true},
        {u"C:\\"_s, u"c:\\"_s, false, true},
        {u"C:"_s, u"C:\\"_s, false, false},       // the drive's current folder is not its root
        {u"C:\\図面\\sub\\"_s, u"C:\\図面\\"_s, false, false},
        {u"C:\\図面2\\"_s, u"C:\\図面\\"_s, false, false},
        {u"D:\\図面\\"_s, u"C:\\図面\\"_s, false, false},
        {u"/proj/a/"_s, u"/proj/a/"_s, true, true},
        {u"/proj/A/"_s, u"/proj/a/"_s, false, true},
        {u"/proj/a"_s, u"/proj/a/"_s, false, true},
        {QString(), u"/proj/a/"_s, false, false},
    };
    for (const auto& c : cases) {
        // Both texts go into the trace, since several rows share the same host folder.
        SCOPED_TRACE((c.written + u" ~ "_s + c.host).toStdString());
        EXPECT_EQ(sameFolder(c.written, c.host), kWindows ? c.windows : c.posix);
    }
}

class FolderAcquisitionTest : public FormFixture
{
};

// DWGPREFIX as a Windows host gives it, and the texts a folder may differ in:
// on both editions only the exact text is the active drawing's folder.
TEST_F(FolderAcquisitionTest, OnlyTheActiveFoldersExactTextIsListed)
{
    const struct
    {
        QString prefix;
        bool listed;
    } cases[] = {
        {u"C:\\図面\\"_s, true},        // the active drawing's own
        {u"C:\\図面\\"_s, true},
        {u"c:\\図面\\"_s, false},       // letter case
        {u"C:\\図面"_s, false},         // no trailing separator
        {u"C:/図面/"_s, false},         // the other separator
        {u"C:\\図面\\sub\\"_s, false},
        {u"D:\\図面\\"_s, false},
    };
    cad::ModelBuilder b;
    // The path given here only supplies the names D1.dwg to D7.dwg; its folder is replaced below.
    for (int i = 0; i < int(std::size(cases)); ++i)
        b.drawing(u"/any/D%1.dwg"_s.arg(i + 1));
    b.activate(0);
    auto host = b.build();
    // The prefix is set on the built document before the form acquires, so the grid is filled from
    // exactly these texts. Document 0 is the active one, and its prefix decides which others are
    // listed.
    for (int i = 0; i < int(std::size(cases)); ++i)
        host->documents[i]->prefix = cases[i].prefix;

    TForm5& f = open(host);
    f.Button1Click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.Edit1->text(), u"C:\\図面\\"_s);
    // Column 0 holds a drawing's number, its place among the open drawings counted from 1. Row 0
    // is the heading, so the reading starts at row 1.
    QStringList listed;
    for (int r = 1; r < f.StringGrid1->rowCount(); ++r)
        listed << f.StringGrid1->cell(0, r);
    // Row order is not under test here. The sort compares text, which equals number order only
    // below ten; a tenth case would put 10 before 2 and no longer match the expected list.
    listed.sort();
    // Case i is drawing i + 1, so the two listed cases expect 1 and 2.
    QStringList expected;
    for (int i = 0; i < int(std::size(cases)); ++i)
        if (cases[i].listed)
            expected << QString::number(i + 1);
    EXPECT_EQ(listed, expected);
    for (int r = 1; r < f.StringGrid2->rowCount(); ++r)
        EXPECT_EQ(f.StringGrid2->cell(f.StringGrid2->colCount() - 1, r), u"C:\\図面\\"_s)
            << "the information grid keeps DWGPREFIX as the host gave it";
}

TEST_F(FolderAcquisitionTest, OpenDrawingFilesJoinEachFolderAndName)
{
    cad::ModelBuilder b;
    b.drawing(u"/any/A.dwg"_s);
    b.drawing(u"/any/B.dwg"_s);
    auto host = b.build();
    // One folder in each style, set directly so that the build platform has no say in them.
    host->documents[0]->prefix = u"C:\\図面\\"_s;
    host->documents[1]->prefix = u"/proj/a/"_s;
    cad::InProcessConnector link(host);
    const host::Attachment attached = link.attach();
    // The calls below dereference the application, so a failed attach must end the test here.
    ASSERT_TRUE(attached.app);
    // The first file differs by edition, so its expected value comes from drawingFile; the second
    // folder ends in a slash and gives the same text on both.
    EXPECT_EQ(openDrawingFiles(*attached.app),
              (QStringList{drawingFile(u"C:\\図面\\"_s, u"A.dwg"_s), u"/proj/a/B.dwg"_s}));
    // A literal path keeps this check from resting on drawingFile alone.
    if (kWindows) {
        EXPECT_EQ(openDrawingFiles(*attached.app).first(), u"C:\\図面\\A.dwg"_s);
    }
}

} // namespace
