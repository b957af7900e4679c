// The information grid's click: the input method follows the column's
// definition, then the row's drawing is shown in the host; and the hidden
// folder column, which no key, click or block operation edits. The widgets'
// input method switch has a test per edition (gridinputmethod_*_test.cpp).

#include "cadhost/model/builder.h"
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "drawings/gridlayout.h"
#include "model/dialogs.h"
#include "model/gridmodel.h"
#include "model/gridview.h"
#include "stringgrid.h"
#include "titleblock/clipboardkeys.h"
#include "titleblock/infogrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class RecordingInputMethod : public IInputMethod
{
public:
    void setOpen(bool open) override { calls << open; }
    QList<bool> calls;
};

class InfoGridClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AttDefs = {TBcadAtt{}, TBcadAtt{}, TBcadAtt{u"T"_s, u"A"_s, u"a"_s, 50, true},
                   TBcadAtt{u"T"_s, u"B"_s, u"b"_s, 50, false}};
        grid.setFixedCols(2);
        grid.setRows(3);
        grid.setAcquired(0, 1, u"1"_s);
        grid.setAcquired(1, 1, u"A.dxf"_s);
        grid.setAcquired(6, 1, u"/p/"_s);
        grid.setAcquired(0, 2, u"2"_s);
        grid.setAcquired(1, 2, u"B.dxf"_s);
        grid.setAcquired(6, 2, u"/p/"_s);
    }
    void TearDown() override { AttDefs.clear(); }

    GridModel grid{7}; // two fixed, definitions 2 and 3, two spare columns, the folder
    RecordingDialogs dialogs;
    RecordingInputMethod ime;
};

TEST_F(InfoGridClickTest, InputMethodFollowsTheColumnsDefinition)
{
    cad::ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).drawing(u"/p/B.dxf"_s);
    auto host = b.build();
    cad::InProcessConnector connector(host);
    for (int col : {2, 3, 4, 5, 2})
        StringGrid2Click(connector, dialogs, grid, 2, col, ime);
    EXPECT_EQ(ime.calls, (QList<bool>{true, false, false, false, true}));
    EXPECT_EQ(host->zooms.size(), 5);
    EXPECT_EQ(host->active()->name, u"B.dxf"_s);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The row's position now holds another drawing: nothing is shown.
    host->closeDocument(0);
    host->zooms.clear();
    StringGrid2Click(connector, dialogs, grid, 1, 3, ime);
    EXPECT_TRUE(host->zooms.isEmpty());
}

TEST_F(InfoGridClickTest, WithoutAHostTheInputMethodIsSwitchedFirst)
{
    auto host = cad::ModelBuilder().build();
    host->running = false;
    cad::InProcessConnector connector(host);
    StringGrid2Click(connector, dialogs, grid, 1, 2, ime);
    EXPECT_EQ(ime.calls, QList<bool>{true});
    EXPECT_EQ(dialogs.messages, QStringList{u"有効な BricsCAD が見つかりません．"_s});
}

class FakeClipboard : public IClipboard
{
public:
    std::optional<QString> text() const override { return content; }
    void setText(const QString& text) override { content = text; }
    std::optional<QString> content;
};

// The information grid as the window builds it: two fixed columns, two
// definitions, two spare columns and the zero-width folder column, editable,
// block keys through StringGrid2KeyDown. Every data row holds its folder.
class InfoGridFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AttDefs = {TBcadAtt{}, TBcadAtt{}, TBcadAtt{u"T"_s, u"A"_s, u"a"_s, 80, true},
                   TBcadAtt{u"T"_s, u"B"_s, u"b"_s, 80, false}};
        layOutInfoGrid(view.gridModel());
        view.setFixedCols(2);
        view.setColCount(int(AttDefs.size()) + 3);
        view.setColWidth(view.colCount() - 1, 0);
        view.setRowCount(4);
        for (int r = 1; r < 4; ++r) {
            view.gridModel().setAcquired(1, r, u"D%1.dxf"_s.arg(r));
            view.gridModel().setAcquired(folder(), r, u"/p/"_s);
        }
        view.setSelectionMode(QAbstractItemView::ContiguousSelection);
        view.setCellsEditable(true);
        QObject::connect(&view, &StringGrid::gridKeyDown, [this](QKeyEvent* event, bool* handled) {
            int key = event->key();
            StringGrid2KeyDown(view.gridModel(), view.selection(), key, event->modifiers(), clipboard);
            *handled = key == 0;
        });
        QObject::connect(&view, &StringGrid::gridClick, [this] { clickedCols << view.col(); });
        view.resize(900, 200);
        view.show();
        view.setFocus();
    }
    void TearDown() override { AttDefs.clear(); }

    int folder() const { return view.colCount() - 1; }
    int lastShown() const { return view.colCount() - 2; }
    QStringList folders() const
    {
        QStringList out;
        for (int r = 1; r < view.rowCount(); ++r)
            out << view.cell(folder(), r);
        return out;
    }
    // Types text into the current cell as a user would (the editor opens on
    // the first key), then takes it into the cell as the window does before
    // a write-back.
    void type(const QString& text)
    {
        QTest::sendKeyEvent(QTest::KeyAction::Click, &view, Qt::Key_unknown, text, Qt::NoModifier);
        view.commitEdit();
    }

    StringGrid view;
    FakeClipboard clipboard;
    QList<int> clickedCols;
    const QStringList untouched{u"/p/"_s, u"/p/"_s, u"/p/"_s};
};

TEST_F(InfoGridFolderTest, KeysFromTheLastShownColumnNeverReachTheFolder)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier},
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"End", Qt::Key_End, Qt::NoModifier},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.setSelection({lastShown(), 1, lastShown(), 1});
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, c.key, c.mods);
        EXPECT_NE(view.currentIndex().column(), folder());
        EXPECT_NE(view.col(), folder());
        EXPECT_LE(view.selection().right, lastShown());
        type(u"纊図"_s);
        EXPECT_EQ(folders(), untouched);
        EXPECT_EQ(view.cell(view.col(), view.row()), u"纊図"_s) << "the typing went to a cell that is shown";
    }
    EXPECT_FALSE(clickedCols.contains(folder()));
}

TEST_F(InfoGridFolderTest, NeitherTheProgramNorTheMouseMakesTheFolderCurrent)
{
    view.setSelection({lastShown(), 2, lastShown(), 2});
    clickedCols.clear();
    view.setCol(folder());
    EXPECT_EQ(view.col(), lastShown());
    EXPECT_TRUE(clickedCols.isEmpty()) << "no move, no click";

    // The view refuses the cell; a move made on its selection model lands on
    // the nearest shown cell instead.
    view.setSelection({2, 2, 2, 2});
    clickedCols.clear();
    view.setCurrentIndex(view.model()->index(1, folder()));
    EXPECT_EQ(view.currentIndex().column(), 2);
    EXPECT_TRUE(clickedCols.isEmpty());
    view.selectionModel()->setCurrentIndex(view.model()->index(1, folder()), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view.currentIndex().column(), lastShown());
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(clickedCols, QList<int>{lastShown()});
    type(u"x"_s);
    EXPECT_EQ(view.cell(lastShown(), 2), u"x"_s);

    // Presses at the folder column's place: the border right of the last
    // shown column and just beyond it.
    const QRect last = view.cellRect(lastShown(), 3);
    for (const QPoint at : {QPoint(last.right(), last.center().y()), QPoint(last.right() + 1, last.center().y()),
                            QPoint(last.right() + 2, last.center().y())}) {
        SCOPED_TRACE(at.x());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        EXPECT_NE(view.currentIndex().column(), folder());
        type(u"y"_s);
    }
    EXPECT_EQ(folders(), untouched);

    // An edit asked for by the program itself is refused too.
    EXPECT_FALSE(view.gridModel().flags(view.model()->index(0, folder())) & Qt::ItemIsEditable);
    EXPECT_FALSE(view.model()->setData(view.model()->index(0, folder()), u"z"_s, Qt::EditRole));
    view.edit(view.model()->index(0, folder()));
    EXPECT_EQ(view.openEditor(), nullptr);
    EXPECT_EQ(folders(), untouched);
}

TEST_F(InfoGridFolderTest, BlockPasteAndDeleteStopBeforeTheFolder)
{
    // A block wider than what is left of the row.
    clipboard.content = u"a\tb\tc\td\te\tf\r\ng\th\ti\tj\tk\tl\n"_s;
    view.setSelection({lastShown() - 1, 1, lastShown() - 1, 1});
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.cell(lastShown() - 1, 1), u"a"_s);
    EXPECT_EQ(view.cell(lastShown(), 1), u"b"_s);
    EXPECT_EQ(view.cell(lastShown(), 2), u"h"_s);
    EXPECT_EQ(folders(), untouched);

    // Delete on a block that runs over the folder, and on the whole grid.
    view.setSelection({2, 1, folder(), 3});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.cell(lastShown(), 1), QString());
    EXPECT_EQ(folders(), untouched);

    view.setCell(2, 2, u"kept?"_s);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selection().left, 0) << "select all takes every column";
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.cell(2, 2), QString());
    EXPECT_EQ(folders(), untouched);
    EXPECT_EQ(view.cell(1, 2), u"D2.dxf"_s) << "the file name column is not the user's to clear either";

    // Cut over the folder copies it but leaves it.
    view.setSelection({lastShown(), 1, folder(), 1});
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(folders(), untouched);
}

TEST(HeadlessGridViewTest, TheHiddenFolderColumnIsNeverCurrent)
{
    GridModel grid(7);
    grid.setFixedCols(2);
    grid.setRows(3);
    grid.setColWidth(6, 0);
    HeadlessGridView view(grid);
    view.setCol(5);
    view.setCol(6);
    EXPECT_EQ(view.col(), 5);
    EXPECT_FALSE(grid.isUserWritableCol(6));
    EXPECT_FALSE(grid.isUserWritableCol(1));
    EXPECT_TRUE(grid.isUserWritableCol(5));
}

} // namespace
