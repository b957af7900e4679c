// The information grid's click: the input method follows the column's
// definition, then the row's drawing is shown in the host; and the widgets'
// input method switch on a real grid and its cell editor.

#include "cadhost/model/builder.h"
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "gridinputmethod.h"
#include "model/dialogs.h"
#include "model/gridmodel.h"
#include "stringgrid.h"
#include "titleblock/infogrid.h"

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

TEST_F(InfoGridClickTest, WidgetsSwitchTheGridAndItsOpenAndLaterEditors)
{
    StringGrid view;
    view.setColCount(7);
    view.setFixedCols(2);
    view.setRowCount(3);
    view.setCellsEditable(true);
    view.resize(600, 200);
    view.show();
    GridInputMethod ime(&view);

    ime.setOpen(false);
    EXPECT_FALSE(view.testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(view.inputMethodHints() & Qt::ImhLatinOnly);

    view.setRow(1);
    view.setCol(2);
    view.edit(view.model()->index(0, 2));
    QWidget* editor = view.openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::qWait(0);
    EXPECT_FALSE(editor->testAttribute(Qt::WA_InputMethodEnabled)) << "an editor opened later takes the state";
    ime.setOpen(true);
    EXPECT_TRUE(view.testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(editor->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(editor->inputMethodHints() & Qt::ImhLatinOnly);
    view.commitEdit();

    view.edit(view.model()->index(1, 3));
    editor = view.openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::qWait(0);
    EXPECT_TRUE(editor->testAttribute(Qt::WA_InputMethodEnabled));
}

} // namespace
