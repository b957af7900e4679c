// Block keys on a grid's selection: what the clipboard receives and what the
// grid holds after Delete, Ctrl+C, Ctrl+X and Ctrl+V.

#include "model/gridmodel.h"
#include "titleblock/clipboardkeys.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Presses one block key at a time on a small in-memory grid and compares its cells with an earlier
// copy. A test puts text in the fake clipboard, calls press(), which hands the grid, selection and
// key to GridClipboardKeys, then reads changes() and the clipboard. changes() measures against
// before, so a test takes a new snapshot when the next step must be judged alone. splitBlockText,
// which cuts pasted text into rows and cells, is also checked directly.
class FakeClipboard : public IClipboard
{
public:
    std::optional<QString> text() const override { return content; }
    void setText(const QString& text) override { content = text; }
    // No value stands for a clipboard without text, which is not the same as an empty string.
    std::optional<QString> content;
};

// A 6-column, 8-row grid (7 data rows), two fixed columns; cell (c, r) holds "c.r".
class ClipboardKeysTest : public ::testing::Test
{
protected:
    // Two table tests also call this by hand before each case: it refills every data cell, so one
    // case's writes don't show up in the next. Column widths and the clipboard stay as they are.
    void SetUp() override
    {
        grid.setFixedCols(2);
        grid.setRows(8);
        // Row 0 is the header and gets no text, but snapshot() covers it, so a stray write there
        // would still count as a change.
        for (int r = 1; r < 8; ++r)
            for (int c = 0; c < 6; ++c)
                grid.setCell(c, r, u"%1.%2"_s.arg(c).arg(r));
        // Taken last, so that the fill itself is not a change.
        before = snapshot();
    }
    QStringList snapshot() const
    {
        // Cells go row by row, so cell (c, r) sits at r * cols + c; changes() needs this order to
        // turn an index back into a position.
        QStringList cells;
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.cols(); ++c)
                cells << grid.cell(c, r);
        return cells;
    }
    // The cells that differ from before, as "c.r=text".
    QStringList changes() const
    {
        QStringList out;
        const QStringList now = snapshot();
        // With 6 columns, index 15 is column 15 % 6 = 3 and row 15 / 6 = 2, shown as "3.2=". Both
        // lists must be equally long, so the grid's size must not change once before is taken.
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != before[i])
                out << u"%1.%2=%3"_s.arg(i % grid.cols()).arg(i / grid.cols()).arg(now[i]);
        return out;
    }
    // GridClipboardKeys changes key in place: 0 means it was consumed, and an unchanged key is
    // left to the grid. The default lastCol of -1 adds no limit, so column 5 can be written.
    int press(int key, Qt::KeyboardModifiers mods, const GridRect& sel, int lastCol = -1)
    {
        GridClipboardKeys(grid, sel, key, mods, clipboard, lastCol);
        return key;
    }

    GridModel grid{6};
    FakeClipboard clipboard;
    QStringList before;
};

constexpr auto kCtrl = Qt::ControlModifier;

TEST_F(ClipboardKeysTest, PasteWritesTheBlockThenRepeatsItDownTheSelection)
{
    const struct {
        const char* name;
        QString text;
        GridRect sel;
        QStringList changes;
    } cases[] = {
        {"one line with a TAB into one cell", u"a\tb\r\n"_s, {3, 2, 3, 2}, {u"3.2=a"_s, u"4.2=b"_s}},
        {"one line fills every row of the selection", u"x\r\n"_s, {2, 2, 3, 6},
         {u"2.2=x"_s, u"2.3=x"_s, u"2.4=x"_s, u"2.5=x"_s, u"2.6=x"_s}},
        {"two lines alternate down rows 2 to 6", u"p\r\nq\r\n"_s, {2, 2, 2, 6},
         {u"2.2=p"_s, u"2.3=q"_s, u"2.4=p"_s, u"2.5=q"_s, u"2.6=p"_s}},
        {"three lines into one cell reach below it", u"1\r\n2\r\n3\r\n"_s, {2, 2, 2, 2},
         {u"2.2=1"_s, u"2.3=2"_s, u"2.4=3"_s}},
        {"the last copy is cut at the selection's bottom", u"1\r\n2\r\n3\r\n"_s, {2, 1, 2, 4},
         {u"2.1=1"_s, u"2.2=2"_s, u"2.3=3"_s, u"2.4=1"_s}},
        {"text without CR LF is one row", u"solo"_s, {4, 3, 4, 3}, {u"4.3=solo"_s}},
        {"a TAB before the last CR LF writes an empty cell", u"a\t\r\n"_s, {2, 1, 2, 1}, {u"2.1=a"_s, u"3.1="_s}},
        {"an empty line is one empty cell", u"\r\nz\r\n"_s, {2, 1, 2, 1}, {u"2.1="_s, u"2.2=z"_s}},
        {"cells beyond the last column and row are dropped", u"a\tb\tc\r\nd\te\tf\r\n"_s, {4, 7, 4, 7},
         {u"4.7=a"_s, u"5.7=b"_s}},
        {"the selection's width plays no part", u"w\r\n"_s, {2, 1, 5, 2}, {u"2.1=w"_s, u"2.2=w"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clipboard.content = c.text;
        EXPECT_EQ(press(Qt::Key_V, kCtrl, c.sel), 0);
        EXPECT_EQ(changes(), c.changes);
    }
}

// Text from other programs: Linux editors and terminals end lines with LF,
// old Mac text with CR. Every form is a row break; none stays in a cell.
TEST_F(ClipboardKeysTest, PasteTakesCrLfLfAndCrAsRowBreaks)
{
    // CR LF has to be taken as one break before a lone CR or LF is looked for. A break ends a row,
    // so a trailing one opens no further row, and an empty row still has one empty cell. In
    // "a\r\r\nb" the first CR ends "a" and the CR LF ends an empty row.
    const struct {
        const char* name;
        QString text;
        QList<QStringList> rows;
    } cases[] = {
        {"CR LF", u"a\tb\r\nc\td\r\n"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"LF", u"a\tb\nc\td\n"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"CR", u"a\tb\rc\td\r"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"mixed", u"a\nb\r\nc\rd"_s, {{u"a"_s}, {u"b"_s}, {u"c"_s}, {u"d"_s}}},
        {"no trailing break", u"a\nb"_s, {{u"a"_s}, {u"b"_s}}},
        {"one trailing LF adds no row", u"a\n"_s, {{u"a"_s}}},
        {"LF CR is two breaks", u"a\n\rb\n"_s, {{u"a"_s}, {QString()}, {u"b"_s}}},
        {"CR CR LF is two breaks", u"a\r\r\nb"_s, {{u"a"_s}, {QString()}, {u"b"_s}}},
        {"empty lines and cells", u"\n\tx\n\t\n"_s, {{QString()}, {QString(), u"x"_s}, {QString(), QString()}}},
        {"a break alone is one empty row", u"\n"_s, {{QString()}}},
        {"nothing", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitBlockText(c.text), c.rows);
    }

    // Through the key: LF-ended lines fill one row each, no LF in any cell.
    clipboard.content = u"p\tq\nr\t\n"_s;
    // "r\t" has an empty second cell, and pasting it clears the old text of cell (3, 4).
    EXPECT_EQ(press(Qt::Key_V, kCtrl, {2, 3, 2, 3}), 0);
    EXPECT_EQ(changes(), (QStringList{u"2.3=p"_s, u"3.3=q"_s, u"2.4=r"_s, u"3.4="_s}));

    // What Copy writes reads back as the same block.
    const GridRect block{2, 1, 4, 2};
    // Rows 1 and 2 lie above the paste just made, so they still hold their "c.r" texts.
    EXPECT_EQ(press(Qt::Key_C, kCtrl, block), 0);
    // Stops the test here, since reading an empty optional is undefined behaviour.
    ASSERT_TRUE(clipboard.content.has_value());
    EXPECT_EQ(splitBlockText(*clipboard.content),
              (QList<QStringList>{{u"2.1"_s, u"3.1"_s, u"4.1"_s}, {u"2.2"_s, u"3.2"_s, u"4.2"_s}}));
}

TEST_F(ClipboardKeysTest, BlockKeysSkipFixedAndHiddenColumns)
{
    grid.setColWidth(5, 0); // as the information grid's folder column
    before = snapshot();
    // A block as wide as the grid, pasted where a select-all puts it.
    clipboard.content = u"a\tb\tc\td\te\tf\r\n"_s;
    // Each text keeps its own column: "a" and "b" fall on the fixed columns and "f" on the hidden
    // one and are dropped, while "c" lands in column 2 rather than moving left.
    EXPECT_EQ(press(Qt::Key_V, kCtrl, {0, 1, 5, 1}), 0);
    EXPECT_EQ(changes(), (QStringList{u"2.1=c"_s, u"3.1=d"_s, u"4.1=e"_s}));

    before = snapshot();
    EXPECT_EQ(press(Qt::Key_Delete, {}, {0, 2, 5, 3}), 0);
    EXPECT_EQ(changes(), (QStringList{u"2.2="_s, u"3.2="_s, u"4.2="_s, u"2.3="_s, u"3.3="_s, u"4.3="_s}));

    before = snapshot();
    // Copying and clearing follow different rules: the hidden column's text goes to the clipboard,
    // but only column 4 is emptied.
    EXPECT_EQ(press(Qt::Key_X, kCtrl, {4, 4, 5, 4}), 0);
    EXPECT_EQ(clipboard.content, u"4.4\t5.4\r\n"_s) << "copied as shown in the selection";
    EXPECT_EQ(changes(), QStringList{u"4.4="_s});

    // A hidden column between shown ones keeps its text too.
    grid.setColWidth(3, 0);
    before = snapshot();
    clipboard.content = u"x\ty\tz\n"_s;
    // "y" falls on hidden column 3 and is lost; "z" still goes to column 4.
    EXPECT_EQ(press(Qt::Key_V, kCtrl, {2, 6, 2, 6}), 0);
    EXPECT_EQ(changes(), (QStringList{u"2.6=x"_s, u"4.6=z"_s}));
}

TEST_F(ClipboardKeysTest, PasteRepeatsLfAndCrLinesAsCrLfLines)
{
    const struct {
        const char* name;
        QString text;
        GridRect sel;
        QStringList changes;
    } cases[] = {
        {"two LF lines alternate down rows 2 to 6", u"p\nq\n"_s, {2, 2, 2, 6},
         {u"2.2=p"_s, u"2.3=q"_s, u"2.4=p"_s, u"2.5=q"_s, u"2.6=p"_s}},
        {"three CR lines into one cell reach below it", u"1\r2\r3\r"_s, {2, 2, 2, 2},
         {u"2.2=1"_s, u"2.3=2"_s, u"2.4=3"_s}},
        {"a lone LF is a row break", u"a\nb"_s, {2, 1, 2, 1}, {u"2.1=a"_s, u"2.2=b"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the cells back, or the previous case's paste would be reported again.
        SetUp();
        clipboard.content = c.text;
        EXPECT_EQ(press(Qt::Key_V, kCtrl, c.sel), 0);
        EXPECT_EQ(changes(), c.changes);
    }
}

TEST_F(ClipboardKeysTest, CopyCutAndDeleteOnTheSelection)
{
    EXPECT_EQ(press(Qt::Key_C, kCtrl, {3, 2, 3, 2}), 0);
    EXPECT_EQ(clipboard.content, u"3.2\r\n"_s);

    grid.setCell(3, 3, QString());
    before = snapshot();
    // Shift or Alt held along with Ctrl doesn't stop a copy.
    EXPECT_EQ(press(Qt::Key_C, kCtrl | Qt::ShiftModifier, {2, 2, 4, 3}), 0);
    EXPECT_EQ(clipboard.content, u"2.2\t3.2\t4.2\r\n2.3\t\t4.3\r\n"_s) << "empty cells, CR LF on every line";
    // Emptied so that the next check can pass only on text written by the next press.
    clipboard.content.reset();
    EXPECT_EQ(press(Qt::Key_C, kCtrl | Qt::AltModifier, {2, 2, 2, 2}), 0);
    EXPECT_EQ(clipboard.content, u"2.2\r\n"_s);
    EXPECT_TRUE(changes().isEmpty());

    EXPECT_EQ(press(Qt::Key_X, kCtrl, {4, 5, 5, 6}), 0);
    EXPECT_EQ(clipboard.content, u"4.5\t5.5\r\n4.6\t5.6\r\n"_s);
    EXPECT_EQ(changes(), (QStringList{u"4.5="_s, u"5.5="_s, u"4.6="_s, u"5.6="_s}));

    before = snapshot();
    // A plain Delete on one cell is not consumed and clears nothing here; from two cells on, the
    // block code does the clearing.
    EXPECT_EQ(press(Qt::Key_Delete, {}, {2, 2, 2, 2}), int(Qt::Key_Delete)) << "one cell: left to the grid";
    EXPECT_TRUE(changes().isEmpty());
    EXPECT_EQ(press(Qt::Key_Delete, Qt::ShiftModifier, {2, 1, 3, 1}), 0);
    EXPECT_EQ(changes(), (QStringList{u"2.1="_s, u"3.1="_s}));
}

TEST_F(ClipboardKeysTest, OtherKeysAndAnEmptyClipboard)
{
    clipboard.content.reset();
    EXPECT_EQ(press(Qt::Key_V, kCtrl, {2, 1, 2, 1}), 0) << "consumed even with nothing to paste";
    // V and C without Ctrl, and Ctrl with a letter that is no block key, come back unchanged.
    EXPECT_EQ(press(Qt::Key_V, {}, {2, 1, 2, 1}), int(Qt::Key_V));
    EXPECT_EQ(press(Qt::Key_C, Qt::ShiftModifier, {2, 1, 2, 1}), int(Qt::Key_C));
    EXPECT_EQ(press(Qt::Key_A, kCtrl, {2, 1, 2, 1}), int(Qt::Key_A));
    EXPECT_EQ(press(Qt::Key_Z, kCtrl, {2, 1, 3, 3}), int(Qt::Key_Z));
    EXPECT_TRUE(changes().isEmpty());
    EXPECT_FALSE(clipboard.content.has_value());
}

TEST_F(ClipboardKeysTest, NothingIsWrittenRightOfTheLastWritableColumn)
{
    clipboard.content = u"a\tb\tc\r\n"_s;
    // Column 5 is neither fixed nor hidden here, so the limit of 4 alone keeps "c" out.
    press(Qt::Key_V, kCtrl, {3, 1, 3, 1}, 4);
    EXPECT_EQ(changes(), (QStringList{u"3.1=a"_s, u"4.1=b"_s}));
    before = snapshot();
    // The limit holds for Delete too: the selection covers columns 4 and 5, but only column 4 is
    // cleared.
    press(Qt::Key_Delete, {}, {4, 2, 5, 2}, 4);
    EXPECT_EQ(changes(), QStringList{u"4.2="_s});
}

} // namespace
