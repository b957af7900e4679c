// The set PDF: sheets' pages merged in order at their own sizes, one
// outline entry per sheet, and nothing written when a sheet is no PDF or
// the file cannot be written.

#include "plotting/setpdf.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>


namespace {

using namespace Qt::StringLiterals;

// A one-page PDF of the paper and orientation, with the text on it.
void writeSheet(const QString& path, QPageSize::PageSizeId paper, QPageLayout::Orientation orientation,
                const QString& text)
{
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(paper), orientation, QMarginsF()));
    QPainter painter(&writer);
    painter.drawText(QPointF(500, 500), text);
}

#ifndef _WIN32
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
#endif

// Three one-page sheets whose paper and orientation differ as a pair, so a page's size alone tells
// which sheet it came from.
class SetPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeSheet(dir.filePath(u"a.pdf"_s), QPageSize::A4, QPageLayout::Portrait, u"SHEET-A"_s);
        writeSheet(dir.filePath(u"b.pdf"_s), QPageSize::A3, QPageLayout::Landscape, u"SHEET-B"_s);
        writeSheet(dir.filePath(u"c.pdf"_s), QPageSize::A4, QPageLayout::Landscape, u"SHEET-C"_s);
    }
    QTemporaryDir dir;
};

TEST_F(SetPdfTest, PagesInOrderAtTheirOwnSizesWithAnOutlineEntryEach)
{
    const QString out = dir.filePath(u"set.pdf"_s);
    const QList<SetPdfSheet> sheets = {{dir.filePath(u"b.pdf"_s), u"1 B-1.dxf 平面図"_s},
                                       {dir.filePath(u"a.pdf"_s), u"2 A-1.dxf"_s},
                                       {dir.filePath(u"c.pdf"_s), u"3 C-1.dxf 立面図"_s}};
    EXPECT_EQ(writeSetPdf(sheets, out), 3);

#ifndef _WIN32 // poppler's tools are Linux programs: a Windows test cannot start them
    const QString sizes = run(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"3"_s, out});
    EXPECT_TRUE(sizes.contains(u"Page    1 size:  1191 x 842 pts (A3)"_s)) << sizes.toStdString(); // landscape
    EXPECT_TRUE(sizes.contains(u"Page    2 size:  595 x 842 pts (A4)"_s)) << sizes.toStdString();  // portrait
    EXPECT_TRUE(sizes.contains(u"Page    3 size:  842 x 595 pts (A4)"_s)) << sizes.toStdString();  // landscape
    for (int page = 1; page <= 3; ++page) {
        const QString text = run(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), out, u"-"_s});
        EXPECT_TRUE(text.contains(u"SHEET-"_s + QChar(u"BAC"[page - 1]))) << page << text.toStdString();
    }
#endif

    QPDF pdf;
    pdf.processFile(QFile::encodeName(out).constData());
    QPDFOutlineDocumentHelper outline(pdf);
    const auto top = outline.getTopLevelOutlines();
    ASSERT_EQ(top.size(), 3u);
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // Each page keeps its sheet's paper, read from the set's own page boxes.
    ASSERT_EQ(pages.size(), 3u);
    const int widths[] = {1191, 595, 842}, heights[] = {842, 842, 595};
    for (size_t i = 0; i < 3; ++i) {
        QPDFPageObjectHelper page = pages[i];
        const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
        EXPECT_NEAR(box.urx - box.llx, widths[i], 1.0) << "page " << i + 1;
        EXPECT_NEAR(box.ury - box.lly, heights[i], 1.0) << "page " << i + 1;
    }
    const QStringList titles = {u"1 B-1.dxf 平面図"_s, u"2 A-1.dxf"_s, u"3 C-1.dxf 立面図"_s};
    for (size_t i = 0; i < 3; ++i) {
        QPDFOutlineObjectHelper item = top[i];
        EXPECT_EQ(QString::fromStdString(item.getTitle()), titles[int(i)]);
        EXPECT_EQ(item.getDestPage().getObjGen(), pages[i].getObjectHandle().getObjGen()) << "entry " << i;
    }
}

TEST_F(SetPdfTest, ASheetThatIsNoPdfOrAFileThatCannotBeWrittenLeavesTheOldFile)
{
    const QString out = dir.filePath(u"set.pdf"_s);
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the set as it was");
    old.close();
    QFile bad(dir.filePath(u"bad.pdf"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a PDF at all");
    bad.close();

    const QList<QList<SetPdfSheet>> broken = {
        {{dir.filePath(u"a.pdf"_s), u"1"_s}, {dir.filePath(u"bad.pdf"_s), u"2"_s}},
        {{dir.filePath(u"a.pdf"_s), u"1"_s}, {dir.filePath(u"missing.pdf"_s), u"2"_s}},
    };
    for (const auto& sheets : broken) {
        try {
            writeSetPdf(sheets, out);
            ADD_FAILURE() << "no error for " << sheets[1].pdfPath.toStdString();
        } catch (const SetPdfError& e) {
            EXPECT_TRUE(e.message().contains(sheets[1].pdfPath)) << e.message().toStdString();
        }
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the set as it was"));
        old.close();
    }

    // A folder that takes no file (unless the folder's bits bind no one here: root, Windows).
    const QString locked = dir.filePath(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile probe(locked + u"/probe"_s); !probe.open(QIODevice::WriteOnly)) {
        EXPECT_THROW(writeSetPdf({{dir.filePath(u"a.pdf"_s), u"1"_s}}, locked + u"/set.pdf"_s), SetPdfError);
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_THROW(writeSetPdf({{dir.filePath(u"a.pdf"_s), u"1"_s}}, dir.filePath(u"no-such-folder/set.pdf"_s)),
                 SetPdfError);
}

// Sheets and a set in folders with Japanese names: the file names reach
// libqpdf as the system takes them (UTF-8 on Windows, where qpdf opens
// files through _wfopen; the bytes of the name on Linux).
TEST_F(SetPdfTest, JapaneseFileNamesAreMergedAndWritten)
{
    const QString folder = dir.filePath(u"図面の束"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sheet = folder + u"/平面図.pdf"_s;
    writeSheet(sheet, QPageSize::A4, QPageLayout::Portrait, u"SHEET-J"_s);
    const QString out = folder + u"/セット.pdf"_s;
    EXPECT_EQ(writeSetPdf({{sheet, u"1 平面図"_s}, {dir.filePath(u"a.pdf"_s), u"2"_s}}, out), 2);
    EXPECT_EQ(pdfPageCount(out), 2);
    EXPECT_EQ(pdfPageCount(sheet), 1);
    try {
        pdfPageCount(folder + u"/ない.pdf"_s);
        ADD_FAILURE() << "no error";
    } catch (const SetPdfError& e) {
        EXPECT_TRUE(e.message().startsWith(folder + u"/ない.pdf: "_s)) << e.message().toStdString();
    }
}

} // namespace
