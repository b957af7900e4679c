// The title-block page of the window: 更新 with the status line and its log,
// the block keys through the real grid, and edited cells drawn apart.

#include "formfixture.h"
#include "runlog.h"
#include "runstatusline.h"
#include "titleblock/clipboardkeys.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

// An in-memory clipboard: a test fills content before Ctrl+V and reads it after Ctrl+C, so the
// desktop's own clipboard is not involved.
class FakeClipboard : public IClipboard
{
public:
    std::optional<QString> text() const override { return content; }
    void setText(const QString& text) override { content = text; }
    std::optional<QString> content;
};

class TitleBlockFormTest : public FormFixture
{
protected:
    // Gives each test a shown window with A.dxf and B.dxf already acquired. Column 1 then holds
    // the file name, column 2 the ZTITLE value, and the last column the folder.
    TForm5& acquired()
    {
        writeFile(definitionPath(), QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t100\tON\r\nシート\tTITLE\tZSHEET\t50\r\n"));
        ModelBuilder b;
        // A.dxf keeps its two attributes in separate TITLE inserts, B.dxf both in one. This is how
        // the update test can check that A's second insert is left alone.
        b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"配置図"_s}}).insert(u"TITLE"_s, {{u"ZSHEET"_s, u"7"_s}});
        b.drawing(u"/p/B.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"平面図"_s}, {u"ZSHEET"_s, u"8"_s}});
        clipboard = &fakeClipboard;
        TForm5& f = open(b.build());
        f.show();
        f.Button1Click();
        return f;
    }
    int rowOf(TForm5& f, const QString& name)
    {
        // Row 0 is skipped, and an unknown name gives -1, which a caller must not pass on as a
        // row.
        for (int r = 1; r < f.StringGrid2->rowCount(); ++r)
            if (f.StringGrid2->cell(1, r) == name)
                return r;
        return -1;
    }
    FakeClipboard fakeClipboard;
};

TEST_F(TitleBlockFormTest, UpdateWritesEditsShowsTheOutcomeAndLogsIt)
{
    TForm5& f = acquired();
    // RunLog remembers the log's content at construction, so it must exist before the click for
    // added() to return only this update's lines.
    const RunLog runLog(u"update-runs.tsv"_s);
    const int a = rowOf(f, u"A.dxf"_s);
    ASSERT_GT(a, 0);
    f.StringGrid2->setCell(2, a, u"新図名"_s);
    // A simulated click, unlike a direct Button7Click(), does nothing if the button is disabled.
    QTest::mouseClick(f.Button7, Qt::LeftButton);
    EXPECT_EQ(model->documents[0]->modelSpace[0].attributes[0].text, u"新図名"_s);
    EXPECT_EQ(model->documents[0]->modelSpace[1].attributes[0].text, u"7"_s) << "the untouched empty sheet cell";
    EXPECT_EQ(dialogs.messages.last(), u"更新が終了しました．"_s);
    EXPECT_TRUE(f.Button7->isEnabled());
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_EQ(f.StatusLine->text(), u"2 件中 1 件を更新、1 件変更なし"_s);
    EXPECT_TRUE(f.StatusLine->fullText().contains(u"ZTITLE: 配置図 → 新図名"_s));
    const QString log = runLog.added();
    EXPECT_TRUE(log.contains(u"\tupdate\tA.dxf\tdone\t\tZTITLE: 配置図 → 新図名\n"_s)) << log.toStdString();
}

TEST_F(TitleBlockFormTest, HostFailureGoesBackToIdleWithoutABox)
{
    TForm5& f = acquired();
    f.StringGrid2->setCell(2, rowOf(f, u"B.dxf"_s), u"x"_s);
    // documents[1] is B.dxf, the drawing whose cell was edited, so the update has to touch the
    // insert that refuses.
    model->documents[1]->modelSpace[0].refusesBlockReference = true;
    // Drops what acquiring may have reported, so that the check below sees only the update's
    // boxes.
    dialogs.messages.clear();
    f.Button7Click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(f.Button7->isEnabled());
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_FALSE(f.RunFlag);
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_TRUE(f.StatusLine->text().contains(u"B.dxf"_s)) << f.StatusLine->text().toStdString();
}

TEST_F(TitleBlockFormTest, BlockKeysGoThroughTheGridAndSkipTheFolder)
{
    TForm5& f = acquired();
    StringGrid& g = *f.StringGrid2;
    const int last = g.colCount() - 1;
    // Columns 2 to 3 of rows 1 to 2: the copy is row by row, with tabs between cells and CR LF
    // after each row, the last included.
    g.setSelection({2, 1, 3, 2});
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(fakeClipboard.content,
              g.cell(2, 1) + u"\t"_s + g.cell(3, 1) + u"\r\n"_s + g.cell(2, 2) + u"\t"_s + g.cell(3, 2) + u"\r\n"_s);

    // A single copied value fills every selected cell, here both rows.
    fakeClipboard.content = u"v\r\n"_s;
    g.setSelection({2, 1, 2, 2});
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g.cell(2, 1), u"v"_s);
    EXPECT_EQ(g.cell(2, 2), u"v"_s);
    EXPECT_TRUE(g.gridModel().isEdited(2, 1));

    // One row of as many values as the last column's index, pasted from column 2, runs one past
    // the right edge. With last = 4, four values would reach column 5: columns 2 and 3 take
    // theirs, and the folder in column 4 refuses its own.
    fakeClipboard.content = QStringList(last, u"w"_s).join(u'\t');
    g.setSelection({2, 1, 2, 1});
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g.cell(last - 1, 1), u"w"_s);
    EXPECT_EQ(g.cell(last, 1), u"/p/"_s) << "the folder that finds the drawing stays";
}

TEST_F(TitleBlockFormTest, EditedCellsAreDrawnInTheirOwnColour)
{
    TForm5& f = acquired();
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    StringGrid& g = *f.StringGrid2;
    // Solid blocks give plenty of pixels in the full text colour, where thin strokes might leave
    // mostly blended edges.
    g.setCell(2, 2, u"■■■■■■"_s);
    g.setCell(3, 1, u"■■■■■■"_s);
    g.gridModel().setAcquired(3, 1, u"■■■■■■"_s); // the same text, as acquired
    g.setSelection({3, 2, 3, 2}); // selected cells have colours of their own
    QApplication::processEvents();
    if (const QByteArray shot = qgetenv("TARNWICK_SHOT"); !shot.isEmpty())
        f.grab().save(QString::fromLocal8Bit(shot));
    auto colourIn = [&g](int col, int row) {
        const QImage image = g.viewport()->grab(g.cellRect(col, row)).toImage();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pure blue (0, 0, 255) counts; black fails on blue and white on red, so ordinary
                // text and background add nothing.
                if (c.blue() > 150 && c.red() < 80 && c.green() < 80)
                    ++blue;
            }
        return blue;
    };
    EXPECT_GT(colourIn(2, 2), 20) << "edited: blue text";
    EXPECT_EQ(colourIn(3, 1), 0) << "as acquired: ordinary text";
}

} // namespace
