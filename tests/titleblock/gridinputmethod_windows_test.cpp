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

// The open status of a window's input context as the input method manager
// has it, or nothing when the window has no context.
std::optional<bool> openStatus(HWND window)
{
    const HIMC context = ImmGetContext(window);
    if (!context)
        return std::nullopt;
    const bool open = ImmGetOpenStatus(context) != FALSE;
    ImmReleaseContext(window, context);
    return open;
}

std::optional<bool> openStatus(QWidget* widget)
{
    return openStatus(reinterpret_cast<HWND>(widget->effectiveWinId()));
}

// A plain window of this thread, never shown: its input context is the
// thread's default one, which Qt gives its windows while the focused widget
// takes input method text.
class DefaultContext
{
public:
    DefaultContext()
        : m_window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~DefaultContext() { DestroyWindow(m_window); }
    std::optional<bool> open() const { return openStatus(m_window); }
    void set(bool open) const
    {
        if (const HIMC context = ImmGetContext(m_window)) {
            ImmSetOpenStatus(context, open);
            ImmReleaseContext(m_window, context);
        }
    }

private:
    HWND m_window;
};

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
    ASSERT_EQ(grid->colCount(), 2 + 5); // two definitions: columns 2 and 3
    const DefaultContext context;
    ASSERT_TRUE(context.open().has_value()) << "the thread has an input context";

    const struct
    {
        int col;
        bool open;
    } clicks[] = {{3, false}, {2, true}, {4, false}, {2, true}, {grid->colCount() - 2, false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.col);
        context.set(!c.open); // the click must change it
        ASSERT_EQ(context.open(), !c.open);
        grid->setCol(c.col);
        EXPECT_EQ(context.open(), c.open);
    }
}

TEST_F(GridInputMethodWindowsTest, TheCellEditorTypesWithTheStatusTheClickSet)
{
    TForm5& f = acquired();
    StringGrid* grid = f.StringGrid2;
    f.activateWindow();
    grid->setFocus();
    // Each a move of the current cell (acquisition left it in column 2),
    // made after the window took the focus.
    for (const int col : {3, 2, 3, 2}) {
        SCOPED_TRACE(col);
        grid->setCol(col);
        grid->edit(grid->model()->index(1, col));
        QWidget* editor = grid->openEditor();
        ASSERT_NE(editor, nullptr);
        QTest::qWait(0);
        EXPECT_EQ(openStatus(editor), col == 2) << "the editor's window reads what the click set";
        grid->commitEdit();
    }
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
