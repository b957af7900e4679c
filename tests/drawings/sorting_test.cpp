// Row sorting: the exchange sort on tables of keys, flags travelling with
// rows, and the information grid's sheet-number column lookup.

#include "formfixture.h"
#include "sorting.h"

#include <QLineEdit>

namespace {

using namespace Qt::StringLiterals;

// A grid whose rows carry a name in column 1 and a key in column 2.
void fill(StringGrid& g, const QStringList& names, const QStringList& keys)
{
    g.setColCount(4);
    // One more than the names, for the header in row 0.
    g.setRowCount(int(names.size()) + 1);
    for (int i = 0; i < names.size(); ++i) {
        g.setCell(1, i + 1, names[i]);
        g.setCell(2, i + 1, keys[i]);
        g.setFlag(1, i + 1, i % 2 == 0);
    }
}

QStringList names(const StringGrid& g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(1, r);
    return out;
}

// One table of keys and the order it must give. `keys[0]` belongs to row "a", `keys[1]` to row "b"
// and so on, so `expected` tells which original row ends up where.
struct SortCase
{
    const char* name;
    // True compares the keys as integers, false as text.
    bool numeric;
    QStringList keys;     // for rows a, b, c, ...
    QStringList expected; // row names after sorting
};

// GoogleTest picks this up to print a parameter by its name instead of dumping its bytes.
void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class SortGridRowsTest : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(SortGridRowsTest, OrdersRows)
{
    const SortCase& c = GetParam();
    StringGrid g;
    QStringList rowNames;
    for (int i = 0; i < c.keys.size(); ++i)
        rowNames << QString(QChar(u'a' + i));
    fill(g, rowNames, c.keys);
    // The -1 stands for no second key column.
    SortGridRows(g.gridModel(), 2, -1, c.numeric);
    EXPECT_EQ(names(g), c.expected);
}

// In "unstable equal keys" row c (0) changes places with row a (1), which puts a behind b although
// their keys are equal. "non-integers count as 0" depends on the same exchanges for the order of
// b, d and e, so a different sort algorithm could break these cases while still sorting correctly.
INSTANTIATE_TEST_SUITE_P(
    Keys, SortGridRowsTest,
    ::testing::Values(
        SortCase{"one row", false, {u"z"_s}, {u"a"_s}},
        SortCase{"text 10 before 9", false, {u"9"_s, u"10"_s}, {u"b"_s, u"a"_s}},
        SortCase{"text A-10 before A-9", false, {u"A-9"_s, u"A-10"_s}, {u"b"_s, u"a"_s}},
        SortCase{"upper case before lower", false, {u"b"_s, u"B"_s, u"a"_s}, {u"b"_s, u"c"_s, u"a"_s}},
        SortCase{"prefix first", false, {u"ab"_s, u"a"_s}, {u"b"_s, u"a"_s}},
        SortCase{"utf-16 order", false, {u"図"_s, u"ア"_s, u"Z"_s}, {u"c"_s, u"b"_s, u"a"_s}},
        SortCase{"numeric", true, {u"10"_s, u"9"_s, u"-3"_s}, {u"c"_s, u"b"_s, u"a"_s}},
        SortCase{"non-integers count as 0", true, {u"1"_s, u"1.5"_s, u"-1"_s, u"A3"_s, u""_s},
                 {u"c"_s, u"b"_s, u"d"_s, u"e"_s, u"a"_s}},
        SortCase{"out of range is 0", true, {u"1"_s, u"2147483648"_s, u"2147483647"_s}, {u"b"_s, u"a"_s, u"c"_s}},
        // Equal keys are not kept in order: C, B, A.
        SortCase{"unstable equal keys", true, {u"1"_s, u"1"_s, u"0"_s}, {u"c"_s, u"b"_s, u"a"_s}}),
    [](const ::testing::TestParamInfo<SortCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "utf-16
        // order" becomes "utf_16_order". Names must stay distinct after this. The cast is needed
        // because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(SortGridRows, TwoKeyColumnsAndWholeRowsWithFlagsAndHiddenColumns)
{
    StringGrid g;
    g.setColCount(5);
    g.setRowCount(4);
    const QStringList first = {u"f"_s, u"f"_s, u"e"_s};
    const QStringList second = {u"2"_s, u"1"_s, u"9"_s};
    for (int r = 1; r <= 3; ++r) {
        g.setCell(0, r, QString::number(r));
        g.setCell(3, r, first[r - 1]);
        g.setCell(1, r, second[r - 1]);
        g.setCell(4, r, u"hidden"_s + QString::number(r));
        g.setFlag(1, r, r == 2);
    }
    // Width 0 hides the column, yet its text must still travel with the row.
    g.setColWidth(4, 0);
    g.setCurrentIndex(g.gridModel().index(1, 2)); // grid row 2, column 2
    // Column 3 decides first, then column 1: e9, f1, f2, which is rows 3, 2, 1. Row 2 keeps its
    // place with its hidden text and its flag, while the outer two change places.
    SortGridRows(g.gridModel(), 3, 1, false); // keys f2, f1, e9
    EXPECT_EQ(g.cell(0, 1), u"3"_s);
    EXPECT_EQ(g.cell(0, 2), u"2"_s);
    EXPECT_EQ(g.cell(0, 3), u"1"_s);
    EXPECT_EQ(g.cell(4, 2), u"hidden2"_s);
    EXPECT_TRUE(g.flag(1, 2));
    EXPECT_FALSE(g.flag(1, 1));
    // The current cell must be at the same position after sorting as before.
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.col(), 2);
}

class SheetButtonsTest : public FormFixture
{
};

TEST_F(SheetButtonsTest, InformationGridSheetColumnFollowsTheSettingsPage)
{
    // The first definition fills column 2 of the information grid, the second column 3; the cells
    // set below rely on that order.
    writeFile(definitionPath(), QByteArrayLiteral("Sheet\tTITLE\tZSHEET\t40\r\nPage\tTITLE\tZITEM9\t40\r\n"));
    TForm5& f = open();
    StringGrid& g = *f.StringGrid2;
    g.setRowCount(4);
    const QStringList sheets = {u"9"_s, u"10"_s, u"1"_s}, pages = {u"2"_s, u"10"_s, u"1"_s};
    for (int r = 1; r <= 3; ++r) {
        g.setCell(0, r, QString::number(r));
        g.setCell(2, r, sheets[r - 1]);
        g.setCell(3, r, pages[r - 1]);
    }
    // Column 0 holds the original row numbers, so this reads as which row now stands where.
    auto order = [&] {
        QStringList o;
        for (int r = 1; r <= 3; ++r)
            o << g.cell(0, r);
        return o;
    };
    f.SpeedButton11Click();
    EXPECT_EQ(order(), (QStringList{u"3"_s, u"2"_s, u"1"_s})); // "1" < "10" < "9"
    f.SpeedButton5Click();
    EXPECT_EQ(order(), (QStringList{u"3"_s, u"1"_s, u"2"_s})); // 1, 2, 10
    // Back to 1, 2, 3, a start that a sort on either column, as text or as numbers, would disturb.
    // That makes the check for a button that does nothing meaningful.
    f.SpeedButton12Click();
    EXPECT_EQ(order(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));

    // No definition with the boxes' block and tag: the button does nothing.
    f.Edit4->setText(u"NOPE"_s);
    f.Edit6->setText(u"NOPE"_s);
    f.SpeedButton5Click();
    f.SpeedButton11Click();
    EXPECT_EQ(order(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Changing the boxes picks another column at the next press.
    f.Edit4->setText(u"ZITEM9"_s);
    // Edit6 still holds NOPE, so this button finds its column through Edit4 regardless of that
    // box.
    f.SpeedButton11Click(); // text order of pages: "1", "10", "2"
    EXPECT_EQ(order(), (QStringList{u"3"_s, u"2"_s, u"1"_s}));
}

} // namespace
