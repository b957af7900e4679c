// The check after acquisition that compares what each listed drawing draws
// with its limits: which rows are marked, how the mark looks and moves, and
// what a host that cannot measure leaves.

#include "drawnbox.h"
#include "formfixture.h"

#include "drawings/limitscheck.h"
#include "runstatusline.h"

#include <QBrush>
#include <QProgressBar>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

class LimitsCheckTest : public FormFixture
{
protected:
    // One drawing per case, all in one folder, the first one active.
    TForm5& acquire(const QList<std::pair<QString, std::optional<cad::DrawnExtents>>>& drawings,
                    double limX0 = 0, double limY0 = 0, double limX1 = 420, double limY1 = 297)
    {
        ModelBuilder b;
        for (const auto& d : drawings)
            b.drawing(u"/p/"_s + d.first).limits(limX0, limY0, limX1, limY1);
        b.activate(0);
        TForm5& f = open(b.build());
        for (const auto& d : drawings)
            if (d.second)
                plotter->drawn.insert(d.first, *d.second);
        f.Button1Click();
        return f;
    }
    // Gives the grid row, counted from 1 below the heading, or -1 when the name is not listed.
    // Looking rows up by name keeps the tests independent of the list's order.
    int rowOf(TForm5& f, const QString& name)
    {
        for (int r = 1; r < f.StringGrid1->rowCount(); ++r)
            if (f.StringGrid1->cell(1, r) == name)
                return r;
        return -1;
    }
    QVariant role(TForm5& f, int col, int row, int role)
    {
        GridModel& m = f.StringGrid1->gridModel();
        // The model has no heading row, so grid row 1 is model row 0; columns are numbered alike
        // in both.
        return m.data(m.index(row - 1, col), role);
    }
};

TEST_F(LimitsCheckTest, RowsWhoseDrawingReachesPastItsLimitsAreMarked)
{
    struct Case
    {
        QString name;
        std::optional<cad::DrawnExtents> drawn; // nullopt: the host cannot measure it
        bool marked;
    };
    // Left as constructed, without the cleared empty flag that box() sets: a drawing that was
    // measured but draws nothing.
    cad::DrawnExtents empty;
    const Case cases[] = {
        {u"inside.dxf"_s, box(110, 60, 500, 300), false},
        {u"on-the-limits.dxf"_s, box(100, 50, 520, 347), false},
        {u"past-the-right.dxf"_s, box(100, 50, 900, 300), true},
        {u"below-the-origin.dxf"_s, box(90, 50, 500, 300), true},
        // Text descending 0.8 below the limits: under a millimetre on paper at 1:1.24.
        {u"text-descends.dxf"_s, box(100, 49.2, 500, 300), false},
        {u"empty.dxf"_s, empty, false},
        {u"unmeasured.dxf"_s, std::nullopt, false},
    };
    QList<std::pair<QString, std::optional<cad::DrawnExtents>>> drawings;
    for (const Case& c : cases)
        drawings.append({c.name, c.drawn});
    // The limits start away from the origin, so position counts as well as size.
    // below-the-origin.dxf is 410 wide, less than the 420 of the limits, and is marked only
    // because it starts at 90, left of 100.
    TForm5& f = acquire(drawings, 100, 50, 520, 347);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int r = rowOf(f, c.name);
        ASSERT_GT(r, 0);
        // Tooltip and text colour must come and go together, in both limits columns.
        for (const int col : {2, 3}) {
            const QString tip = role(f, col, r, Qt::ToolTipRole).toString();
            EXPECT_EQ(!tip.isEmpty(), c.marked);
            EXPECT_EQ(role(f, col, r, Qt::ForegroundRole).isValid(), c.marked);
        }
        EXPECT_FALSE(role(f, 1, r, Qt::ToolTipRole).isValid()) << "only Lim W and Lim H are marked";
        // The width is 520 - 100 = 420.0, the same for each drawing, marked or not.
        EXPECT_EQ(f.StringGrid1->cell(2, r), u"420.0"_s) << "the cell keeps its value";
    }
    EXPECT_EQ(role(f, 2, rowOf(f, u"past-the-right.dxf"_s), Qt::ToolTipRole).toString(),
              u"図形の範囲 (100.0, 50.0)–(900.0, 300.0) が図面範囲 (100.0, 50.0)–(520.0, 347.0) からはみ出しています"_s);
    // Of the seven drawings two are marked; the unmeasured one does not add to the count.
    const QString status = f.StatusLine->text();
    EXPECT_TRUE(status.startsWith(u"図面範囲の外に図形がある図面: 2 件 ("_s)) << status.toStdString();
    EXPECT_TRUE(status.contains(u"below-the-origin.dxf"_s) && status.contains(u"past-the-right.dxf"_s));
    EXPECT_TRUE(f.StatusLine->fullText().contains(u"past-the-right.dxf: 図形の範囲"_s));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "the check never opens a box";
    // Seven is the number of drawings acquired.
    EXPECT_EQ(f.ProgressBar1->maximum(), 7) << "the bar is left as acquisition left it";
    EXPECT_EQ(f.ProgressBar1->value(), 0);
}

TEST_F(LimitsCheckTest, TheMarkMovesWithItsRowAndANewAcquisitionChecksAgain)
{
    // With the default limits of 420 by 297, a.dxf reaches 80 past the right edge and b.dxf stays
    // inside.
    TForm5& f = acquire({{u"a.dxf"_s, box(0, 0, 500, 100)}, {u"b.dxf"_s, box(0, 0, 100, 100)}});
    f.SpeedButton4Click(); // sort by path, then name
    // Sorting and swapping both move rows after the check has run; the mark has to stay with a.dxf
    // wherever it lands.
    f.StringGrid1->gridModel().swapRows(1, 2);
    EXPECT_FALSE(role(f, 2, rowOf(f, u"a.dxf"_s), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(role(f, 2, rowOf(f, u"b.dxf"_s), Qt::ToolTipRole).toString().isEmpty());

    // The drawing was mended in the host: the next 取得 clears its mark.
    plotter->drawn.insert(u"a.dxf"_s, box(0, 0, 400, 100));
    // The right edge is now 400, within 420, so a mark left over from the first acquisition would
    // show here.
    f.Button1Click();
    EXPECT_TRUE(role(f, 2, rowOf(f, u"a.dxf"_s), Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(LimitsCheckTest, AHostThatFailsWhileCheckingLeavesTheListAsAcquired)
{
    ModelBuilder b;
    b.drawing(u"/p/a.dxf"_s);
    b.drawing(u"/p/b.dxf"_s);
    TForm5& f = open(b.build());
    plotter->drawn.insert(u"a.dxf"_s, box(0, 0, 900, 100));
    plotter->drawn.insert(u"b.dxf"_s, box(0, 0, 900, 100));
    // Both drawings have the same oversized box, so b.dxf would be marked like a.dxf if reading
    // this variable did not fail.
    model->documents[1]->failingVariables.insert(u"EXTMAX"_s);
    f.Button1Click();
    // The heading and both drawings: the failure removes no row.
    EXPECT_EQ(f.StringGrid1->rowCount(), 3);
    EXPECT_FALSE(role(f, 2, rowOf(f, u"a.dxf"_s), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(role(f, 2, rowOf(f, u"b.dxf"_s), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The check of the command line counts it as unknown.
    GridModel& list = f.StringGrid1->gridModel();
    // Run directly on the list already acquired, to see the counts that the grid does not show.
    const ListedLimits limits = checkListedLimits(*connector->attach().app, list, nullptr);
    ASSERT_EQ(limits.rows.size(), 2);
    // A drawing that could not be checked counts as unknown and not as outside, so the two counts
    // stay apart.
    EXPECT_EQ(limits.outside, 1);
    EXPECT_EQ(limits.unknown, 1);
    // The result rows follow the list from index 0, hence the grid row less one. This text has
    // three decimals, where the tooltip has one.
    EXPECT_EQ(extentsText(limits.rows[rowOf(f, u"a.dxf"_s) - 1]), u"0.000,0.000,900.000,100.000"_s);
}

} // namespace
