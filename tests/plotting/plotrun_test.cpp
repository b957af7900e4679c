// The batch plot run through the window's handlers against an in-process
// host: what reaches the host, in which order, and how the run ends.

#include "formfixture.h"
#include "plotting/plotrun.h"
#include "drawinglist.h"
#include "runstatusline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

// Dialogs that can press "中止" while the run lets messages through.
class PumpingDialogs : public RecordingDialogs
{
public:
    // Called on each pump with the base class's pump count. A callback that itself leads to
    // another pump comes back in here, so the tests act on one exact count, such as pump == 3.
    std::function<void(int)> onPump;
    void processMessages() override
    {
        RecordingDialogs::processMessages();
        if (onPump)
            onPump(pumps);
    }
};

// Five drawings of /p/ after one of another folder; limits give the scales.
std::shared_ptr<cad::HostModel> fiveDrawings()
{
    ModelBuilder b;
    b.drawing(u"/other/X.dxf"_s);
    const char* names[] = {"E", "D", "C", "B", "A"};
    for (int i = 0; i < 5; ++i)
        b.drawing(u"/p/%1.dxf"_s.arg(QLatin1String(names[i])))
            .limits(0, 0, 420.0 * (i + 1), 297.0 * (i + 1))
            .insert(u"TITLE"_s, {{u"ZSHEET"_s, QString::number(i + 1)}});
    b.activate(1);
    return b.build();
}

// A run-on-plot file whose name LISP text must carry: a quote where the
// file system takes one; Windows names cannot hold a quote, so there a
// backslash-free name with parentheses and a blank.
#ifdef _WIN32
const QString kLispName = u"run (x).lsp"_s;
const QString kLispNameInLisp = u"run (x).lsp"_s;
#else
const QString kLispName = u"run \"x\".lsp"_s;
const QString kLispNameInLisp = u"run \\\"x\\\".lsp"_s;
#endif

class PlotRunTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // A run-on-plot file beside the program.
        writeFile(dir.filePath(kLispName), "(princ)");
    }

    TForm5& acquired()
    {
        servicesDialogs = &pumping;
        TForm5& f = openWith(fiveDrawings());
        f.Edit7->setText(kLispName);
        f.Edit8->setText(u"TBTOTOP"_s);
        f.CheckBox1->setChecked(false);
        f.Button1Click();
        model->commands.clear();
        return f;
    }
    TForm5& openWith(std::shared_ptr<cad::HostModel> host)
    {
        model = host;
        installPlotter();
        connector = std::make_unique<cad::InProcessConnector>(model);
        FormServices services;
        services.host = connector.get();
        services.dialogs = servicesDialogs;
        services.printers = &printers;
        services.programPath = programPath();
        form = std::make_unique<TForm5>(services);
        return *form;
    }
    QStringList commandsOf(const QString& name) const
    {
        QStringList texts;
        for (const cad::Command& c : model->commands)
            if (model->documents[model->indexOf(c.documentId)]->name == name)
                texts << c.text;
        return texts;
    }
    QStringList plotTexts() const
    {
        QStringList texts;
        for (const cad::Command& c : model->commands)
            if (c.text.startsWith(u"PLOT\r"_s))
                texts << model->documents[model->indexOf(c.documentId)]->name + u" "_s + c.text;
        return texts;
    }

    PumpingDialogs pumping;
    // Plain recording dialogs unless a test points this at pumping before it opens the form.
    IDialogs* servicesDialogs = &dialogs;
};

TEST_F(PlotRunTest, PlotsTickedRowsInGridOrderWithTheirAnswers)
{
    TForm5& f = acquired();
    // Rows are sorted by sheet number: E(1) D(2) C(3) B(4) A(5). Untick D.
    f.StringGrid1->setFlag(1, 2, false);
    f.Plot.papers.select(int(f.Plot.papers.items().indexOf(u"A3"_s)));
    f.Button2Click();

    EXPECT_EQ(pumping.questions, QStringList{u"選択ファイルを印刷しますか？"_s});
    EXPECT_EQ(pumping.messages, QStringList{u"印刷が終了しました．"_s});
    const QString lisp = dir.filePath(kLispNameInLisp);
    EXPECT_EQ(commandsOf(u"C.dxf"_s),
              (QStringList{u"(load \""_s + lisp + u"\")\r"_s, u"TBTOTOP\r"_s,
                           u"PLOT\rY\rmodel\rLaser\rA3\rM\rL\rN\rL\r1:3.000\rC\rY\rmonochrome.ctb\rY\rA\rN\rN\rY\r"_s}));
    const QStringList plots = plotTexts();
    ASSERT_EQ(plots.size(), 4);
    EXPECT_TRUE(plots[0].startsWith(u"E.dxf "_s));
    EXPECT_TRUE(plots[1].startsWith(u"C.dxf "_s));
    EXPECT_TRUE(plots[3].startsWith(u"A.dxf "_s));
    EXPECT_TRUE(plots[3].contains(u"\r1:5.000\r"_s));

    const cad::PlotConfiguration& pc = model->documents[3]->plotConfigurations[0]; // C
    EXPECT_EQ(pc.configName, u"Laser"_s);
    EXPECT_EQ(pc.canonicalMediaName, u"A3"_s);
    EXPECT_EQ(pc.styleSheet, u"monochrome.ctb"_s);
    EXPECT_EQ(pc.plotType, 1);
    EXPECT_TRUE(pc.centerPlot);
    EXPECT_FALSE(pc.useStandardScale);
    EXPECT_DOUBLE_EQ(pc.scaleDenominator, 3.0);
    EXPECT_EQ(model->documents[3]->regens, 1);

    EXPECT_EQ(model->documents[model->activeIndex]->name, u"E.dxf"_s) << "the start drawing is current again";
    EXPECT_TRUE(f.Button2->isEnabled());
    EXPECT_FALSE(f.Button4->isEnabled());
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_EQ(f.StatusLine->text(), u"4 件中 4 件を印刷"_s);
}

TEST_F(PlotRunTest, NoPaperSelectedAnswersA4AndTakesTheA4Scale)
{
    TForm5& f = acquired();
    setAllTicks(f.StringGrid1->gridModel(), false);
    // The A4 scale is 420 / 297 = 1.414, and the height gives the same: 297 / 210.
    f.StringGrid1->setFlag(1, 1, true); // E: 420 wide, 1.414 at A4
    f.Plot.papers.select(-1);
    f.Button2Click();
    const QStringList plots = plotTexts();
    ASSERT_EQ(plots.size(), 1);
    EXPECT_TRUE(plots[0].contains(u"\rLaser\rA4\rM\r"_s));
    EXPECT_TRUE(plots[0].contains(u"\r1:1.414\r"_s));
    // The A4 that stands in for a missing choice goes into the answers only; the configuration's
    // paper name stays empty.
    EXPECT_EQ(model->documents[1]->plotConfigurations[0].canonicalMediaName, QString());
}

TEST_F(PlotRunTest, AnswerNoOrNoChoicePlotsNothing)
{
    TForm5& f = acquired();
    pumping.answerYes = false;
    f.Button2Click();
    EXPECT_TRUE(model->commands.isEmpty());
    EXPECT_TRUE(f.Button2->isEnabled());

    // The question is now answered with yes, so it is the missing style alone that keeps the run
    // from starting. It must leave RunFlag down and show no closing message.
    pumping.answerYes = true;
    f.Plot.styles.select(-1);
    f.Button2Click();
    EXPECT_TRUE(model->commands.isEmpty());
    EXPECT_EQ(f.LastCtbStb, QString());
    EXPECT_FALSE(f.RunFlag);
    EXPECT_TRUE(pumping.messages.isEmpty());
}

TEST_F(PlotRunTest, StopDuringTheThirdFinishesItAndPlotsNoMore)
{
    TForm5& f = acquired();
    f.Edit7->clear();
    f.Edit8->clear();
    pumping.onPump = [&f](int pump) {
        if (pump == 3)
            f.Button4Click();
    };
    f.Button2Click();
    EXPECT_EQ(plotTexts().size(), 2) << "pressed before the third drawing is reached";
    EXPECT_EQ(model->commands.size(), 2) << "no other command text without file and command";
    EXPECT_EQ(pumping.messages,
              QStringList{u"印刷を中止しました．\n5 件中 2 件を印刷、3 件未実行"_s});
    EXPECT_EQ(pumping.pumps, 6) << "the remaining rows are still visited (and the stop pumps once)";
    EXPECT_EQ(f.StatusLine->text(), u"5 件中 2 件を印刷、3 件未実行"_s);
}

// With CheckBox1 on, the plots show up in model->plots and no PLOT text is sent, yet each drawing
// still gets its load and its command, hence two texts for A.
TEST_F(PlotRunTest, UseVbaPlotsThroughThePlotObjectAfterLoadAndCommand)
{
    TForm5& f = acquired();
    f.CheckBox1->setChecked(true);
    f.Button2Click();
    EXPECT_TRUE(plotTexts().isEmpty());
    ASSERT_EQ(model->plots.size(), 5);
    EXPECT_EQ(model->plots[0].configName, u"Laser"_s);
    EXPECT_EQ(commandsOf(u"A.dxf"_s).size(), 2);
}

// A drawing closed since acquisition moves the others up: the row would
// address a drawing the user never ticked.
TEST_F(PlotRunTest, RowWhosePositionHoldsAnotherDrawingIsSkipped)
{
    TForm5& f = acquired();
    // The rows still hold positions 1 to 5, but the drawings now sit at 0 to 4. E's row finds D,
    // and so on up to B's row, which finds A: four skips. A's row asks for position 5, which is
    // gone, and fails.
    model->closeDocument(0); // X: every /p/ drawing moves up by one
    f.Button2Click();
    EXPECT_TRUE(plotTexts().isEmpty());
    // The last row's number is past the collection now: that ends the run.
    EXPECT_EQ(f.StatusLine->text().section(u' ', 0, 6), u"5 件中 0 件を印刷、4 件スキップ、1 件失敗: A.dxf"_s);
    EXPECT_TRUE(f.StatusLine->fullText().contains(u"別の図面"_s));
}

TEST_F(PlotRunTest, LineBreaksInNamesNeverReachTheAnswers)
{
    // A carriage return in a style name would count as an extra answer to PLOT and shift those
    // after it. The name is put into the list after acquisition, and the run must refuse it with a
    // reason that mentions the line break.
    TForm5& f = acquired();
    f.Plot.styles.clear();
    f.Plot.styles.append(u"evil.ctb\rY\r"_s);
    f.Plot.styles.select(0);
    f.Button2Click();
    EXPECT_TRUE(plotTexts().isEmpty());
    EXPECT_TRUE(f.StatusLine->fullText().contains(u"改行"_s));
}

// What the host did decides each drawing's line: a plot it refused fails
// that drawing (with the host's words) and the run goes on to the next.
TEST_F(PlotRunTest, APlotTheHostDidNotCarryOutIsAFailedDrawing)
{
    struct Case
    {
        const char* name;
        bool vba;
        std::function<void(TForm5&)> arrange;
        QString reason; // in the failed drawing's line
    };
    const Case cases[] = {
        {"device refuses", false, [this](TForm5&) { plotter->failWith = u"printer offline"_s; }, u"printer offline"_s},
        {"unknown style", false, [this](TForm5&) { model->plotStyleTables.removeAll(u"monochrome.ctb"_s); },
         u"Invalid answer"_s},
        {"PlotToDevice false", true, [this](TForm5&) { plotter->failWith = u"printer offline"_s; },
         u"PlotToDevice(Laser) で印刷されませんでした: printer offline"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pumping.messages.clear();
        TForm5& f = acquired();
        f.Edit7->clear();
        f.Edit8->clear();
        f.CheckBox1->setChecked(c.vba);
        c.arrange(f);
        f.Button2Click();
        ASSERT_EQ(pumping.messages.size(), 1);
        // The closing message counts as the status line does.
        EXPECT_TRUE(pumping.messages[0].startsWith(u"印刷が終了しました．\n5 件中 0 件を印刷、5 件失敗: E.dxf"_s))
            << pumping.messages[0].toStdString();
        EXPECT_TRUE(f.StatusLine->text().startsWith(u"5 件中 0 件を印刷、5 件失敗: E.dxf"_s))
            << f.StatusLine->text().toStdString();
        EXPECT_TRUE(f.StatusLine->fullText().contains(c.reason)) << f.StatusLine->fullText().toStdString();
        EXPECT_FALSE(f.StatusLine->fullText().contains(u"\tdone"_s));
        plotter->failWith.reset();
    }
}

// The run-on-plot command is the user's addition: when the host does not
// know it, the drawing is still plotted and its line says so.
TEST_F(PlotRunTest, ARunOnPlotCommandTheHostRefusesIsAWarningOnly)
{
    TForm5& f = acquired();
    f.Edit8->setText(u"NOSUCHCOMMAND"_s);
    f.Button2Click();
    EXPECT_EQ(pumping.messages, QStringList{u"印刷が終了しました．"_s});
    EXPECT_EQ(plotter->plotted.size(), 5);
    // The short text counts the drawings as plotted; the refused command is named in the full text
    // only.
    EXPECT_EQ(f.StatusLine->text(), u"5 件中 5 件を印刷"_s);
    EXPECT_TRUE(f.StatusLine->fullText().contains(u"NOSUCHCOMMAND"_s)) << f.StatusLine->fullText().toStdString();
}

TEST_F(PlotRunTest, HostLostMidRunGoesBackToIdleAndReportsTheDrawing)
{
    TForm5& f = acquired();
    f.Edit7->clear();
    f.Edit8->clear();
    pumping.onPump = [this](int pump) {
        if (pump == 2)
            model->failAfterCalls = model->calls + 3;
    };
    f.Button2Click();
    EXPECT_TRUE(pumping.messages.isEmpty()) << "no message box";
    EXPECT_FALSE(f.RunFlag);
    EXPECT_TRUE(f.Button2->isEnabled());
    EXPECT_FALSE(f.Button4->isEnabled());
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_TRUE(f.StatusLine->text().contains(u"1 件失敗: D.dxf"_s)) << f.StatusLine->text().toStdString();
    // The drawings after it were never tried, and say so.
    EXPECT_TRUE(f.StatusLine->text().contains(u"3 件未実行"_s)) << f.StatusLine->text().toStdString();
    EXPECT_EQ(f.StatusLine->fullText().count(u"\t未実行"_s), 3);
}

// The grid shows its numbers in the user's locale; the PLOT answer the
// host reads has its scale with a point all the same.
TEST_F(PlotRunTest, TheScaleAnswerHasAPointUnderACommaLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TForm5& f = acquired();
    EXPECT_EQ(f.StringGrid1->cell(4, 3), u"3,000"_s) << "the grid is for people";
    f.Plot.papers.select(int(f.Plot.papers.items().indexOf(u"A3"_s)));
    f.Button2Click();
    const QStringList plots = plotTexts();
    QLocale::setDefault(before);
    ASSERT_EQ(plots.size(), 5);
    EXPECT_TRUE(plots[2].startsWith(u"C.dxf "_s));
    EXPECT_TRUE(plots[2].contains(u"\r1:3.000\r"_s)) << plots[2].toStdString();
    for (const QString& text : plots)
        EXPECT_FALSE(text.contains(u','));
}

TEST(PlotText, LispLoadEscapesTheString)
{
    // Backslashes are doubled and quotes get a backslash. In the second name an unescaped quote
    // would close the string, and the rest would be read as a further expression.
    EXPECT_EQ(lispLoadCommand(u"C:\\Tools\\plot.lsp"_s), u"(load \"C:\\\\Tools\\\\plot.lsp\")\r"_s);
    EXPECT_EQ(lispLoadCommand(u"/a/b\") (command \"x"_s), u"(load \"/a/b\\\") (command \\\"x\")\r"_s);
}

} // namespace

namespace {

TEST_F(PlotRunTest, TheLineOfADrawingWhoseLimitsLeaveSomethingOutWarnsAndThePlotGoesAhead)
{
    servicesDialogs = &pumping;
    // acquired() is not used here because it runs acquisition itself, and the drawn extents have
    // to be in place before that.
    TForm5& f = openWith(fiveDrawings());
    cad::DrawnExtents past;
    past.empty = false;
    // Only the width goes past the limits; 100 lies well within C's height of 891.
    past.max[0] = 5000; // C's limits end at 1260
    past.max[1] = 100;
    plotter->drawn.insert(u"C.dxf"_s, past);
    f.Button1Click();
    f.Button2Click();

    EXPECT_TRUE(plotter->plotted.contains(u"C.dxf"_s));
    EXPECT_EQ(f.StatusLine->text(), u"5 件中 5 件を印刷"_s);
    const QStringList lines = f.StatusLine->fullText().split(u'\n');
    // The full text has a line for each drawing. Exactly one may carry the warning, and it must be
    // C's, with the far corner of what is drawn.
    int warned = 0;
    for (const QString& line : lines) {
        if (!line.contains(u"警告: 図形の範囲"_s))
            continue;
        ++warned;
        EXPECT_TRUE(line.startsWith(u"C.dxf"_s)) << line.toStdString();
        EXPECT_TRUE(line.contains(u"(5000.0, 100.0)"_s)) << line.toStdString();
    }
    EXPECT_EQ(warned, 1) << f.StatusLine->fullText().toStdString();
}

} // namespace
