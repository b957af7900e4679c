// The limits check says why a drawing's fit is unknown (the host's reason,
// in the command line's limits column and the window's status details),
// and writes the numbers of a drawing that reaches 1e300 in a few digits.

#include "drawnbox.h"
#include "formfixture.h"

#include "drawings/limitscheck.h"
#include "runstatusline.h"

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

class LimitsReasonTest : public FormFixture
{
protected:
    int rowOf(TForm5& f, const QString& name)
    {
        for (int r = 1; r < f.StringGrid1->rowCount(); ++r)
            if (f.StringGrid1->cell(1, r) == name)
                return r;
        return -1;
    }
};

TEST_F(LimitsReasonTest, AnUnknownFitCarriesTheHostsReason)
{
    ModelBuilder b;
    b.drawing(u"/p/measured.dxf"_s);
    b.drawing(u"/p/unmeasured.dxf"_s);
    b.drawing(u"/p/failing.dxf"_s);
    b.activate(0);
    TForm5& f = open(b.build());
    plotter->drawn.insert(u"measured.dxf"_s, box(0, 0, 100, 100));
    plotter->drawn.insert(u"failing.dxf"_s, box(0, 0, 100, 100));
    model->documents[2]->failingVariables.insert(u"EXTMIN"_s);
    f.Button1Click();

    GridModel& list = f.StringGrid1->gridModel();
    const ListedLimits limits = checkListedLimits(*connector->attach().app, list, nullptr);
    ASSERT_EQ(limits.rows.size(), 3);
    EXPECT_EQ(limits.unknown, 2);
    EXPECT_EQ(limitsFitText(limits.rows[rowOf(f, u"measured.dxf"_s) - 1]), u"ok"_s);
    // The plotter of this host cannot measure a drawing it was not given.
    const QString unmeasured = limitsFitText(limits.rows[rowOf(f, u"unmeasured.dxf"_s) - 1]);
    EXPECT_TRUE(unmeasured.startsWith(u"unknown ("_s)) << unmeasured.toStdString();
    EXPECT_TRUE(unmeasured.contains(u"cannot measure drawings"_s)) << unmeasured.toStdString();
    const QString failing = limitsFitText(limits.rows[rowOf(f, u"failing.dxf"_s) - 1]);
    EXPECT_TRUE(failing.contains(u"EXTMIN"_s)) << "the failed call's own words: " << failing.toStdString();

    // The window counts them and tells each reason in the details.
    const QString status = f.StatusLine->text();
    EXPECT_TRUE(status.startsWith(u"図形の範囲が分からない図面: 2 件 ("_s)) << status.toStdString();
    EXPECT_TRUE(f.StatusLine->fullText().contains(u"unmeasured.dxf: "_s + unmeasured))
        << f.StatusLine->fullText().toStdString();
}

TEST_F(LimitsReasonTest, HugeExtentsAreWrittenInAFewDigits)
{
    ModelBuilder b;
    b.drawing(u"/p/far.dxf"_s).limits(0, 0, 420, 297);
    TForm5& f = open(b.build());
    plotter->drawn.insert(u"far.dxf"_s, box(-1e300, 0, 1e300, 2.5e150));
    f.Button1Click();
    GridModel& list = f.StringGrid1->gridModel();
    const ListedLimits limits = checkListedLimits(*connector->attach().app, list, nullptr);
    ASSERT_EQ(limits.rows.size(), 1);
    const LimitsCheck& check = limits.rows[0];
    EXPECT_EQ(check.fit, LimitsFit::Outside);
    EXPECT_EQ(extentsText(check), u"-1e+300,0.000,1e+300,2.5e+150"_s);
    const QString warning = limitsWarning(check);
    EXPECT_TRUE(warning.contains(u"(-1e+300, 0.0)–(1e+300, 2.5e+150)"_s)) << warning.toStdString();
    EXPECT_LT(warning.size(), 120);
    EXPECT_EQ(extentsText(limits.rows[0]).size(), QStringLiteral("-1e+300,0.000,1e+300,2.5e+150").size());
}

} // namespace
