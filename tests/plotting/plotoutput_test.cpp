// Where a run's plots went: the file in the host's words, the one folder of
// a run, and the window's lines and closing message through either way of
// plotting (the PLOT command or the plot object).

#include "formfixture.h"
#include "plotting/plotoutput.h"
#include "runstatusline.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

// The drawings' folder as each edition names one.
#ifdef _WIN32
const QString kP = u"C:/p"_s;
#else
const QString kP = u"/p"_s;
#endif

TEST(PlottedFile, TheFileTheHostSaysItWrote)
{
    const struct {
        QString words, file;
    } cases[] = {
        {u"written to "_s + kP + u"/A-101-Model.pdf"_s, kP + u"/A-101-Model.pdf"_s},
        {u"written to "_s + kP + u"/a b; c.pdf; not drawn: MLINE ×3"_s, kP + u"/a b; c.pdf"_s},
        {u"sent to Laser as job 12"_s, QString()},
        {u"written to relative.pdf"_s, QString()},
        {u"A.dxf on Laser"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plottedFile(c.words), c.file) << c.words.toStdString();
}

TEST(OutputFolder, OnlyWhenEveryPlotWentIntoOne)
{
    const auto report = [](const QList<RunReportEntry>& entries) {
        RunReport r(u"plot"_s);
        for (const RunReportEntry& e : entries)
            r.add(e);
        return r;
    };
    const RunReportEntry a{u"A.dxf"_s, {}, RunOutcome::Done, {}, kP + u"/A-Model.pdf"_s};
    const RunReportEntry b{u"B.dxf"_s, {}, RunOutcome::Done, {}, kP + u"/B-Model.pdf"_s};
    const RunReportEntry elsewhere{u"C.dxf"_s, {}, RunOutcome::Done, {}, u"/q/C-Model.pdf"_s};
    const RunReportEntry printed{u"D.dxf"_s, {}, RunOutcome::Done, u"sent to Laser as job 3"_s, {}};
    const RunReportEntry failed{u"E.dxf"_s, {}, RunOutcome::Failed, u"no paper"_s, {}};
    const RunReportEntry unticked{u"F.dxf"_s, {}, RunOutcome::Unticked, {}, {}};
    EXPECT_EQ(outputFolder(report({a, b, unticked, failed})), kP);
    EXPECT_EQ(outputFolder(report({a, elsewhere})), QString());
    EXPECT_EQ(outputFolder(report({a, printed})), QString());
    EXPECT_EQ(outputFolder(report({failed, unticked})), QString());
}

// Three drawings of one folder, plotted to a device whose plots go beside them.
class PlotOutputTest : public FormFixture
{
protected:
    TForm5& acquired(bool useVba)
    {
        ModelBuilder b;
        for (const char* name : {"A", "B", "C"})
            b.drawing(kP + u"/%1.dxf"_s.arg(QLatin1String(name)));
        b.activate(0);
        TForm5& f = open(b.build());
        plotter->writesBeside = {u"Laser"_s};
        f.Edit8->clear(); // no run-on-plot command
        f.CheckBox1->setChecked(useVba);
        f.Button1Click();
        dialogs.messages.clear();
        return f;
    }
};

TEST_F(PlotOutputTest, EachLineNamesItsFileAndTheClosingMessageTheFolder)
{
    for (const bool vba : {true, false}) {
        SCOPED_TRACE(vba ? "PlotToDevice" : "PLOT");
        TForm5& f = acquired(vba);
        ASSERT_EQ(f.Plot.printers.selectedText(), u"Laser"_s);
        f.Button2Click();
        EXPECT_EQ(plotter->plotted.size(), 3);
        const QString report = f.StatusLine->fullText();
        for (const char* name : {"A", "B", "C"})
            EXPECT_TRUE(report.contains(u"written to "_s + kP + u"/%1-Model.pdf"_s.arg(QLatin1String(name))))
                << report.toStdString();
        EXPECT_EQ(dialogs.messages, QStringList{u"印刷が終了しました．\n出力先: "_s + QDir::toNativeSeparators(kP)});
        plotter->plotted.clear();
    }
}

// A printer's plots went to no folder: the closing message names none.
TEST_F(PlotOutputTest, PlotsToAPrinterNameNoFolder)
{
    TForm5& f = acquired(true);
    plotter->writesBeside.clear();
    f.Button2Click();
    EXPECT_EQ(plotter->plotted.size(), 3);
    EXPECT_EQ(dialogs.messages, QStringList{u"印刷が終了しました．"_s});
}

} // namespace
