// The host's command line: the PLOT prompts, LISP load, input cutting.

#include "commandline.h"

#include "../common/qtprinters.h"
#include "plotanswers.h"

#include <gtest/gtest.h>

namespace {

using namespace cadcmd;

class FakeHost : public CommandHost
{
public:
    QStringList devices() override { return {QStringLiteral("Printer A"), QStringLiteral("PDF")}; }
    QStringList papers(const QString& device) override
    {
        return device == u"PDF" ? QStringList{QStringLiteral("A4"), QStringLiteral("A3")}
                                : QStringList{QStringLiteral("A4")};
    }
    QStringList styleTables() override { return {QStringLiteral("monochrome.ctb"), QStringLiteral("acad.ctb")}; }
    PageSetup pageSetup() override { return saved.value_or(PageSetup{}); }
    void savePageSetup(const PageSetup& s) override { saved = s; }
    bool plot(const PlotJob& job, QString* message) override
    {
        jobs.push_back(job);
        *message = QStringLiteral("ok");
        return true;
    }
    bool loadLisp(const QString& path, QString* message) override
    {
        loads.append(path);
        if (path.contains(u"missing")) {
            *message = QStringLiteral("(no such file)");
            return false;
        }
        return true;
    }

    bool save(QString* message) override
    {
        ++saves;
        if (saveFails)
            *message = QStringLiteral("disk full");
        return !saveFails;
    }
    std::optional<PageSetup> saved;
    std::vector<PlotJob> jobs;
    QStringList loads;
    int saves = 0;
    bool saveFails = false;
};

QString plotText(const QString& device, const QString& paper, const QString& scale, const QString& table)
{
    return plotAnswerText(device, paper, scale, table);
}

struct Session
{
    FakeHost host;
    CommandLine line;
    QStringList log;
    void send(const QString& text)
    {
        line.feed(text, host, [this](const QString& l) { log.append(l); });
    }
};

TEST(PlotCommand, TheBatchAnswersPlotOnceWithTheirSettings)
{
    Session s;
    s.send(plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:2.500"),
                    QStringLiteral("monochrome.ctb")));
    ASSERT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    const PageSetup& p = s.host.jobs[0].setup;
    EXPECT_EQ(p.device, QStringLiteral("PDF"));
    EXPECT_EQ(p.paper, QStringLiteral("A3"));
    EXPECT_FALSE(p.inches);
    EXPECT_TRUE(p.landscape);
    EXPECT_FALSE(p.upsideDown);
    EXPECT_FALSE(p.extents);
    EXPECT_FALSE(p.fit);
    EXPECT_DOUBLE_EQ(p.paperUnits, 1.0);
    EXPECT_DOUBLE_EQ(p.drawingUnits, 2.5);
    EXPECT_TRUE(p.centered);
    EXPECT_EQ(p.styleTable, QStringLiteral("monochrome.ctb"));
    EXPECT_TRUE(s.host.jobs[0].outputFile.isEmpty());
    EXPECT_FALSE(s.host.saved.has_value());
    EXPECT_FALSE(s.line.busy());
    EXPECT_TRUE(s.log.contains(QStringLiteral("Plot sent: ok")));
}

TEST(PlotCommand, ScaleTakesADecimalCommaAndNameVariants)
{
    Session s;
    QString text = plotText(QStringLiteral("Printer A"), QStringLiteral("A4"), QStringLiteral("1:2,500"),
                            QStringLiteral("acad.ctb"));
    text.replace(0, 4, QStringLiteral("_-plot"));
    s.send(text);
    ASSERT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(s.host.jobs[0].setup.drawingUnits, 2.5);
}

// An answer that its prompt cannot take ends the command; the log names both
// and the rest of the text is dropped.
TEST(PlotCommand, ABadAnswerEndsItAndDropsTheRest)
{
    struct Case
    {
        int answer; // index in the 18 answers
        QString text;
        QString promptStart;
    };
    const Case cases[] = {
        {1, QStringLiteral("X"), QStringLiteral("Detailed plot configuration")},
        {2, QStringLiteral("Layout1"), QStringLiteral("Enter a layout name")},
        {3, QStringLiteral("printer a"), QStringLiteral("Enter an output device name")},
        {4, QStringLiteral("A3"), QStringLiteral("Enter paper size")}, // Printer A has A4 only
        {5, QStringLiteral("Q"), QStringLiteral("Enter paper units")},
        {6, QStringLiteral("S"), QStringLiteral("Enter drawing orientation")},
        {7, QStringLiteral("maybe"), QStringLiteral("Plot upside down")},
        {8, QStringLiteral("W"), QStringLiteral("Enter plot area")},
        {9, QStringLiteral("1:0"), QStringLiteral("Enter plot scale")},
        {9, QStringLiteral("1:x"), QStringLiteral("Enter plot scale")},
        {10, QStringLiteral("1;2"), QStringLiteral("Enter plot offset")},
        {12, QStringLiteral("nosuch.ctb"), QStringLiteral("Enter plot style table name")},
        {14, QStringLiteral("R"), QStringLiteral("Enter shade plot setting")},
        {17, QStringLiteral("?"), QStringLiteral("Proceed with plot")},
    };
    for (const Case& c : cases) {
        Session s;
        QStringList answers = plotText(QStringLiteral("Printer A"), QStringLiteral("A4"), QStringLiteral("1:1"),
                                       QStringLiteral("acad.ctb"))
                                  .split(u'\r');
        answers[c.answer] = c.text;
        s.send(answers.join(u'\r') + QStringLiteral("(load \"after.lsp\")\r"));
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(s.host.jobs.empty());
        EXPECT_TRUE(s.host.loads.isEmpty()) << "the rest of the text must be dropped";
        EXPECT_FALSE(s.line.busy());
        const QString refusal = QStringLiteral("Invalid answer \"%1\" to \"").arg(c.text);
        const auto it = std::find_if(s.log.begin(), s.log.end(), [&](const QString& l) { return l.startsWith(refusal); });
        ASSERT_NE(it, s.log.end()) << s.log.join(u'\n').toStdString();
        EXPECT_TRUE(it->mid(refusal.size()).startsWith(c.promptStart)) << it->toStdString();
    }
}

TEST(PlotCommand, SavesThePageSetupAndWritesToAFileWhenAsked)
{
    Session s;
    QStringList answers = plotText(QStringLiteral("PDF"), QStringLiteral("A4"), QStringLiteral("F"),
                                   QStringLiteral("."))
                              .split(u'\r');
    answers[15] = QStringLiteral("Y\rout/plot.pdf"); // write to file, then its name
    answers[16] = QStringLiteral("Y");               // save the page setup
    s.send(answers.join(u'\r'));
    ASSERT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    EXPECT_EQ(s.host.jobs[0].outputFile, QStringLiteral("out/plot.pdf"));
    EXPECT_TRUE(s.host.jobs[0].setup.fit);
    EXPECT_TRUE(s.host.jobs[0].setup.styleTable.isEmpty());
    ASSERT_TRUE(s.host.saved.has_value());
    EXPECT_EQ(s.host.saved->device, QStringLiteral("PDF"));
}

TEST(PlotCommand, AnswersMaySpanTextsAndCrLfEndsOneInput)
{
    Session s;
    const QString text = plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:1"),
                                  QStringLiteral("acad.ctb"));
    const qsizetype half = text.size() / 2;
    s.send(text.left(half));
    EXPECT_TRUE(s.line.busy());
    QString rest = text.mid(half);
    rest.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
    s.send(rest);
    EXPECT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    EXPECT_FALSE(s.line.busy());
}

TEST(CommandLine, LoadReadsLispStringEscapes)
{
    Session s;
    s.send(QStringLiteral("(load \"C:\\\\Tools\\\\plot.lsp\")\r(LOAD \"a \\\"q\\\" \\101.lsp\")\r"));
    EXPECT_EQ(s.host.loads, (QStringList{QStringLiteral("C:\\Tools\\plot.lsp"), QStringLiteral("a \"q\" A.lsp")}));
    EXPECT_TRUE(s.log.contains(QStringLiteral("Loaded \"C:\\Tools\\plot.lsp\"")));
}

TEST(CommandLine, FailedLoadsUnknownCommandsAndLispAreLogged)
{
    Session s;
    s.send(QStringLiteral("(load \"/x/missing.lsp\")\rFROB\r(setq a 1)\r(load \"open\r"));
    EXPECT_EQ(s.log, (QStringList{
                         QStringLiteral("Command: (load \"/x/missing.lsp\")"),
                         QStringLiteral("; error: LOAD failed: \"/x/missing.lsp\" (no such file)"),
                         QStringLiteral("Command: FROB"),
                         QStringLiteral("Unknown command \"FROB\"."),
                         QStringLiteral("Command: (setq a 1)"),
                         QStringLiteral("; error: no function definition: SETQ"),
                         QStringLiteral("Command: (load \"open"),
                         QStringLiteral("; error: bad argument to LOAD: (load \"open"),
                     }));
}

TEST(CommandLine, EveryCommandIsFoundWithItsPrefixes)
{
    for (const QString& typed : {QStringLiteral("PLOT"), QStringLiteral("_plot"), QStringLiteral("-Plot"),
                                 QStringLiteral("._-PLOT")}) {
        Session s;
        s.send(typed + u'\r');
        EXPECT_TRUE(s.line.busy()) << typed.toStdString();
    }
}

} // namespace

namespace {

TEST(SaveCommand, QsaveAndItsUnderscoreFormSaveAtOnceAndSayHowItWent)
{
    Session s;
    s.send(QStringLiteral("QSAVE\r_qsave\r"));
    EXPECT_EQ(s.host.saves, 2);
    EXPECT_EQ(s.log.filter(QStringLiteral("Saved")).size(), 2);
    s.host.saveFails = true;
    s.send(QStringLiteral("_QSAVE\rPLOT\r"));
    EXPECT_EQ(s.host.saves, 3);
    EXPECT_TRUE(s.log.join(u'\n').contains(QStringLiteral("QSAVE failed: disk full")));
    EXPECT_TRUE(s.log.join(u'\n').contains(QStringLiteral("PLOT"))) << "the next input starts the next command";
}

} // namespace
