// The drawing list grid with real widgets: ticking by mouse, space bar and the
// two buttons, the count and the print button, the click on a row, and row
// dragging.

#include "formfixture.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

std::shared_ptr<cad::HostModel> threeDrawings()
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).limits(0, 0, 841, 594);
    b.drawing(u"/p/B.dxf"_s).limits(10, 20, 430, 317);
    b.drawing(u"/p/C.dxf"_s).limits(-5, -5, 100, 50);
    b.activate(0);
    return b.build();
}

class DrawingListTest : public FormFixture
{
protected:
    TForm5& acquired()
    {
        TForm5& f = open(threeDrawings());
        f.show();
        f.Button1Click();
        EXPECT_EQ(f.Label5->text(), u"3"_s);
        model->zooms.clear();
        return f;
    }
    QPoint cellCentre(int col, int row) { return form->StringGrid1->cellRect(col, row).center(); }
    void press(Qt::MouseButton button, int col, int row)
    {
        QTest::mousePress(form->StringGrid1->viewport(), button, {}, cellCentre(col, row));
        QTest::mouseRelease(form->StringGrid1->viewport(), button, {}, cellCentre(col, row));
    }
};

TEST_F(DrawingListTest, MousePressOnFileNameTogglesTickAndRecordsCell)
{
    TForm5& f = acquired();
    press(Qt::LeftButton, 1, 2);
    EXPECT_FALSE(f.StringGrid1->flag(1, 2));
    EXPECT_EQ(f.MbRow, 2);
    EXPECT_EQ(f.MbCol, 1);
    EXPECT_EQ(f.Label5->text(), u"2"_s);

    press(Qt::RightButton, 1, 1); // another button changes no flag
    EXPECT_TRUE(f.StringGrid1->flag(1, 1));
    press(Qt::LeftButton, 3, 1); // another column neither
    EXPECT_TRUE(f.StringGrid1->flag(1, 1));
    EXPECT_EQ(f.MbCol, 3);

    press(Qt::LeftButton, 1, 2);
    EXPECT_TRUE(f.StringGrid1->flag(1, 2));
    EXPECT_EQ(f.Label5->text(), u"3"_s);
}

// The toolkit reports the second press of a quick double click as a double
// click: it must toggle like the first.
TEST_F(DrawingListTest, DoubleClickOnFileNameTogglesTwice)
{
    TForm5& f = acquired();
    QWidget* viewport = f.StringGrid1->viewport();
    const QPoint at = cellCentre(1, 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_TRUE(f.StringGrid1->flag(1, 2)) << "toggled off and on again";
    EXPECT_EQ(f.Label5->text(), u"3"_s);
}

// The classic grid has no type-ahead: a letter must not move the current
// cell, which would show another drawing in the host.
TEST_F(DrawingListTest, TypingALetterMovesNoCurrentCell)
{
    TForm5& f = acquired();
    f.StringGrid1->setFocus();
    const int row = f.StringGrid1->row();
    QTest::keyClicks(f.StringGrid1, u"CB"_s);
    EXPECT_EQ(f.StringGrid1->row(), row);
    EXPECT_TRUE(model->zooms.isEmpty());
}

TEST_F(DrawingListTest, SpaceBarTogglesOnlyInTheFileNameColumn)
{
    TForm5& f = acquired();
    f.StringGrid1->setFocus();
    f.StringGrid1->setCurrentIndex(f.StringGrid1->gridModel().index(1, 1)); // row 2, column 1
    QTest::keyClick(f.StringGrid1, Qt::Key_Space);
    EXPECT_FALSE(f.StringGrid1->flag(1, 2));
    EXPECT_EQ(f.Label5->text(), u"2"_s);

    f.StringGrid1->setCurrentIndex(f.StringGrid1->gridModel().index(1, 2)); // column 2: nothing, no refresh
    f.Label5->setText(u"untouched"_s);
    QTest::keyClick(f.StringGrid1, Qt::Key_Space);
    EXPECT_FALSE(f.StringGrid1->flag(1, 2));
    EXPECT_EQ(f.Label5->text(), u"untouched"_s);
}

TEST_F(DrawingListTest, AllOnAllOffAndEmptyRows)
{
    TForm5& f = open();
    // Before any acquisition the one row is empty: it never counts.
    f.SpeedButton1Click();
    EXPECT_TRUE(f.StringGrid1->flag(1, 1));
    EXPECT_EQ(f.Label5->text(), u"0"_s);
    EXPECT_FALSE(f.Button2->isEnabled());
    form.reset();

    TForm5& g = acquired();
    g.SpeedButton2Click();
    EXPECT_EQ(g.Label5->text(), u"0"_s);
    EXPECT_FALSE(g.Button2->isEnabled());
    press(Qt::LeftButton, 1, 3);
    EXPECT_EQ(g.Label5->text(), u"1"_s);
    EXPECT_TRUE(g.Button2->isEnabled());
}

TEST_F(DrawingListTest, ClickActivatesAndZoomsTheRowsDrawing)
{
    TForm5& f = acquired();
    press(Qt::LeftButton, 2, 2); // the row of B
    EXPECT_EQ(model->activeIndex, 1);
    ASSERT_EQ(model->zooms.size(), 1);
    const cad::Zoom z = model->zooms.first();
    EXPECT_EQ(z.documentId, model->documents[1]->id);
    EXPECT_EQ(z.lowerLeft[0], 10);
    EXPECT_EQ(z.lowerLeft[1], 20);
    EXPECT_EQ(z.upperRight[0], 430);
    EXPECT_EQ(z.upperRight[1], 317);

    // A keyboard move runs the click as well.
    f.StringGrid1->setFocus();
    QTest::keyClick(f.StringGrid1, Qt::Key_Down);
    EXPECT_EQ(model->activeIndex, 2);
    EXPECT_EQ(model->zooms.size(), 2);
}

// Rows address drawings by position; once a drawing is closed the positions
// hold other drawings, which a click must not show in the row's stead.
TEST_F(DrawingListTest, ClickAfterADrawingWasClosedShowsNoOtherDrawing)
{
    acquired();
    model->closeDocument(0); // B is now first, C second
    const int activeBefore = model->activeIndex;
    press(Qt::LeftButton, 2, 2); // row of No. 2 (B): position 1 holds C now
    press(Qt::LeftButton, 2, 3); // No. 3 is past the collection
    press(Qt::LeftButton, 2, 1); // No. 1 (A) is closed: position 0 holds B
    EXPECT_EQ(model->activeIndex, activeBefore);
    EXPECT_TRUE(model->zooms.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(DrawingListTest, RightPressSelectsNothingAndShowsNoDrawing)
{
    TForm5& f = acquired();
    press(Qt::RightButton, 2, 3);
    EXPECT_TRUE(model->zooms.isEmpty());
    EXPECT_EQ(f.StringGrid1->row(), 1);
}

// The file-name cell: a 13-pixel box 5 pixels in, the name from 21 pixels,
// red when unticked and in the text colour when ticked.
TEST_F(DrawingListTest, FileNameCellDrawsBoxAndNameInTheTickColour)
{
    TForm5& f = acquired();
    f.StringGrid1->setFlag(1, 2, false);
    f.StringGrid1->setCurrentIndex(f.StringGrid1->gridModel().index(2, 3)); // keep the selection off the rows looked at
    const QImage image = f.StringGrid1->viewport()->grab().toImage();
    auto redColumns = [&](int row) {
        const QRect cell = f.StringGrid1->cellRect(1, row);
        QList<int> xs;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                    xs << x - cell.left();
                    break;
                }
            }
        return xs;
    };
    const QList<int> unticked = redColumns(2);
    ASSERT_FALSE(unticked.isEmpty()) << "the unticked name is red";
    EXPECT_GE(unticked.first(), 21) << "the name starts after the box";
    EXPECT_TRUE(redColumns(1).isEmpty()) << "a ticked name is not red";
    // The box: its frame differs from the background 5 pixels in, not before.
    const QRect cell = f.StringGrid1->cellRect(1, 1);
    const QColor background = image.pixelColor(cell.left() + 2, cell.top() + 9);
    bool frameAt5 = false;
    for (int y = cell.top() + 3; y <= cell.top() + 15; ++y)
        frameAt5 = frameAt5 || image.pixelColor(cell.left() + 5, y) != background;
    EXPECT_TRUE(frameAt5);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        EXPECT_EQ(image.pixelColor(cell.left() + 3, y), background) << y;
}

TEST_F(DrawingListTest, ClickReportsAMissingOrRefusingHost)
{
    TForm5& f = acquired();
    model->refusesApplication = true;
    press(Qt::LeftButton, 2, 2);
    model->refusesApplication = false;
    model->running = false;
    press(Qt::LeftButton, 2, 3);
    EXPECT_EQ(dialogs.messages, (QStringList{u"サポートされていない"_s, u"有効な BricsCAD が見つかりません．"_s}));
    EXPECT_TRUE(f.StringGrid1->flag(1, 2));
}

TEST_F(DrawingListTest, SortingAndDraggingRunNoClick)
{
    TForm5& f = acquired();
    f.StringGrid1->setFocus();
    QTest::keyClick(f.StringGrid1, Qt::Key_Down); // current cell now (2, 2)
    model->zooms.clear();
    f.SpeedButton4Click();
    f.SpeedButton8Click();
    f.SpeedButton9Click();
    QTest::mousePress(f.StringGrid1->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
    QTest::mouseRelease(f.StringGrid1->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    EXPECT_TRUE(model->zooms.isEmpty());
    EXPECT_EQ(f.StringGrid1->row(), 2);
    EXPECT_EQ(f.StringGrid1->col(), 2);
}

TEST_F(DrawingListTest, DraggingARowByItsNumberMovesContentsAndFlags)
{
    TForm5& f = acquired();
    f.StringGrid1->setFlag(1, 1, false); // A unticked
    StringGrid* g = f.StringGrid1;
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
    EXPECT_EQ(g->cell(1, 1), u"B.dxf"_s);
    EXPECT_EQ(g->cell(1, 2), u"C.dxf"_s);
    EXPECT_EQ(g->cell(1, 3), u"A.dxf"_s);
    EXPECT_EQ(g->cell(0, 3), u"1"_s);
    EXPECT_FALSE(g->flag(1, 3));
    EXPECT_TRUE(g->flag(1, 1));
}

// The fixed columns stay in view when the grid scrolls sideways, and their
// row handles still move rows.
TEST_F(DrawingListTest, FixedColumnsStayAndDragRowsWhenScrolledSideways)
{
    TForm5& f = acquired();
    f.PageControl1->setCurrentIndex(1);
    StringGrid* g = f.StringGrid2;
    g->setColWidth(3, 2000);
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    ASSERT_GT(g->horizontalScrollBar()->value(), 0);
    auto* fixedView = g->findChild<QTableView*>();
    ASSERT_NE(fixedView, nullptr);
    EXPECT_TRUE(fixedView->isVisible());
    const QString first = g->cell(1, 1);
    const QPoint from = g->cellRect(0, 1).center();
    const QPoint to = g->cellRect(1, 3).center();
    EXPECT_EQ(g->cellAt(from), QPoint(0, 1));
    QTest::mousePress(fixedView->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseRelease(fixedView->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(g->cell(1, 3), first);
}

} // namespace
