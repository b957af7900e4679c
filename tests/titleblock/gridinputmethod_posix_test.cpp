// Input methods (ibus, fcitx) on a real grid and its cell editor: the
// widgets accept input method events or not, and closed asks for Latin text.

#include "gridinputmethod.h"
#include "stringgrid.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(GridInputMethodTest, WidgetsSwitchTheGridAndItsOpenAndLaterEditors)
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
