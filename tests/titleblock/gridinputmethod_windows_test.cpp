// The information grid's clicks switch the input method of the window the
// grid takes its keys through, as Windows' input method manager reads it
// back: open in a column whose definition asks for it, closed in the others.
// It needs Windows' own platform on a display (scripts/windows/test runs
// the suite on a private one); elsewhere it says why it does not run.

#include "formfixture.h"

#include <QApplication>
#include <QTest>

#include <windows.h>
#include <imm.h>

namespace {

using namespace Qt::StringLiterals;

// The open status as the input method manager has it, or nothing when the
// widget's window has no input context.
std::optional<bool> openStatus(QWidget* widget)
{
    const HWND window = reinterpret_cast<HWND>(widget->effectiveWinId());
    const HIMC context = ImmGetContext(window);
    if (!context)
        return std::nullopt;
    const bool open = ImmGetOpenStatus(context) != FALSE;
    ImmReleaseContext(window, context);
    return open;
}

void setOpenStatus(QWidget* widget, bool open)
{
    const HWND window = reinterpret_cast<HWND>(widget->effectiveWinId());
    if (const HIMC context = ImmGetContext(window)) {
        ImmSetOpenStatus(context, open);
        ImmReleaseContext(window, context);
    }
}

class GridInputMethodWindowsTest : public FormFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"windows"_s)
            GTEST_SKIP() << "needs Windows' own platform on a display (DISPLAY is not set; the "
                            "offscreen platform gives no window the input method manager knows)";
        FormFixture::SetUp();
        // Column 2 asks for the input method, column 3 does not.
        writeFile(definitionPath(), QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t100\tON\r\nシート\tTITLE\tZSHEET\t50\r\n"));
    }

    TForm5& acquired()
    {
        cad::ModelBuilder b;
        b.drawing(u"/proj/a/A-101.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"配置図"_s}, {u"ZSHEET"_s, u"1"_s}});
        b.drawing(u"/proj/a/A-102.dxf"_s);
        b.activate(0);
        TForm5& f = open(b.build());
        f.show();
        f.PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
        f.Button1Click();
        return f;
    }
};

TEST_F(GridInputMethodWindowsTest, AClickOpensOrClosesTheInputMethodByTheColumnsDefinition)
{
    TForm5& f = acquired();
    StringGrid* grid = f.StringGrid2;
    ASSERT_EQ(grid->colCount(), 4 + 5);
    ASSERT_TRUE(openStatus(grid).has_value()) << "the grid's window has an input context";

    const struct
    {
        int col;
        bool open;
    } clicks[] = {{3, false}, {2, true}, {4, false}, {2, true}, {grid->colCount() - 2, false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.col);
        setOpenStatus(grid, !c.open); // the click must change it
        ASSERT_EQ(openStatus(grid), !c.open);
        grid->setCol(c.col);
        EXPECT_EQ(openStatus(grid), c.open);
    }
}

TEST_F(GridInputMethodWindowsTest, TheCellEditorTypesWithTheStatusTheClickSet)
{
    TForm5& f = acquired();
    StringGrid* grid = f.StringGrid2;
    grid->setCol(3);
    grid->setCol(2);
    grid->edit(grid->model()->index(1, 2));
    QWidget* editor = grid->openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::qWait(0);
    EXPECT_EQ(openStatus(editor), true);
    grid->commitEdit();
    grid->setCol(3);
    EXPECT_EQ(openStatus(grid), false);
}

} // namespace

int main(int argc, char** argv)
{
    // Windows' platform where the run has a display; else offscreen, and the
    // tests say why they do not run.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
