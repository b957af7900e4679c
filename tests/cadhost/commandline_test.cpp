// The host's command line: the PLOT prompts, LISP load, input cutting.

#include "commandline.h"

#include "../common/qtprinters.h"
#include "plotanswers.h"

#include <gtest/gtest.h>

namespace {

using namespace cadcmd;

// A host with fixed devices, papers and style tables that records what it is asked to do. Plots,
// loads and saves are recorded even when they are made to fail, so tests can tell a failed call
// from one that was not made.
class FakeHost : public CommandHost
{
public:
    QStringList devices() override { return {QStringLiteral("Printer A"), QStringLiteral("PDF")}; }
    // Only PDF has A3. Tests rely on this to have A3 refused for Printer A.
    QStringList papers(const QString& device) override
    {
        return device == u"PDF" ? QStringList{QStringLiteral("A4"), QStringLiteral("A3")}
                                : QStringList{QStringLiteral("A4")};
    }
    QStringList styleTables() override { return {QStringLiteral("monochrome.ctb"), QStringLiteral("acad.ctb")}; }
    // A setup saved earlier comes back as the next default, as long as the test keeps the same
    // host.
    PageSetup pageSetup() override { return saved.value_or(PageSetup{}); }
    void savePageSetup(const PageSetup& s) override { saved = s; }
    bool plot(const PlotJob& job, QString* message) override
    {
        jobs.push_back(job);
        *message = plotFails ? QStringLiteral("printer on fire") : QStringLiteral("ok");
        return !plotFails;
    }
    // A path containing "missing" fails, and its message must reach the log behind the error text.
    bool loadLisp(const QString& path, QString* message) override
    {
        loads.append(path);
        if (path.contains(u"missing")) {
            *message = QStringLiteral("(no such file)");
            return false;
        }
        return true;
    }

    // The message is set on failure alone; on success it stays as the caller passed it.
    bool save(QString* message) override
    {
        ++saves;
        if (saveFails)
            *message = QStringLiteral("disk full");
        return !saveFails;
    }
    // Empty until a page setup is saved, which lets a test tell "not saved" from "saved with
    // defaults".
    std::optional<PageSetup> saved;
    std::vector<PlotJob> jobs;
    QStringList loads;
    int saves = 0;
    bool saveFails = false;
    bool plotFails = false;
};

// The text starts with the command word and ends each answer with a CR. Splitting it at CR gives
// the 18 answers at 0 to 17 and an empty item at the end, so joining them again keeps the last CR.
QString plotText(const QString& device, const QString& paper, const QString& scale, const QString& table)
{
    return plotAnswerText(device, paper, scale, table);
}

// One command line with its host and log. State carries over from one send to the next, so a
// command may be started in one text and answered in another.
struct Session
{
    FakeHost host;
    CommandLine line;
    QStringList log;
    // run carries out plots and saves through the host, so the returned Fed already holds their
    // outcome. A test that must see the work before it is done calls feed instead.
    Fed send(const QString& text)
    {
        return line.run(text, host, [this](const QString& l) { log.append(l); });
    }
};

TEST(PlotCommand, TheBatchAnswersPlotOnceWithTheirSettings)
{
    Session s;
    s.send(plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:2.500"),
                    QStringLiteral("monochrome.ctb")));
    // Ends the test when nothing was plotted, since jobs[0] is read next. The log shows which
    // prompt went wrong.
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
    // "1:2.500" is one paper unit to 2.5 drawing units.
    EXPECT_DOUBLE_EQ(p.drawingUnits, 2.5);
    EXPECT_TRUE(p.centered);
    EXPECT_EQ(p.styleTable, QStringLiteral("monochrome.ctb"));
    EXPECT_TRUE(s.host.jobs[0].outputFile.isEmpty());
    // The batch plots with its own settings without storing them as the drawing's page setup.
    EXPECT_FALSE(s.host.saved.has_value());
    EXPECT_FALSE(s.line.busy());
    EXPECT_TRUE(s.log.contains(QStringLiteral("Plot sent: ok")));
}

TEST(PlotCommand, ScaleTakesADecimalCommaAndNameVariants)
{
    Session s;
    QString text = plotText(QStringLiteral("Printer A"), QStringLiteral("A4"), QStringLiteral("1:2,500"),
                            QStringLiteral("acad.ctb"));
    // Replaces the four letters of PLOT at the start, so both prefixes and lower case are tried
    // together.
    text.replace(0, 4, QStringLiteral("_-plot"));
    s.send(text);
    ASSERT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    // The comma in "1:2,500" is a decimal mark, not a thousands separator: 2.5 and not 2500.
    EXPECT_DOUBLE_EQ(s.host.jobs[0].setup.drawingUnits, 2.5);
}

// An answer that its prompt cannot take ends the command; the log names both
// and the rest of the text is dropped.
TEST(PlotCommand, ABadAnswerEndsItAndDropsTheRest)
{
    struct Case
    {
        // Index 0 is the command word itself, so 1 is the answer to the first prompt.
        int answer; // index in the 18 answers
        QString text;
        QString promptStart;
    };
    // The cases pin down how strict the prompts are: device names must match in case, the paper
    // must belong to the chosen device, a scale needs a number other than 0 after the colon, and
    // an offset does not take a semicolon.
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
        // The joined answers end with a CR, so the load is an input of its own. If the text went
        // on after the bad answer, the load would reach the host.
        const Fed fed = s.send(answers.join(u'\r') + QStringLiteral("(load \"after.lsp\")\r"));
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_EQ(fed.results.size(), 1);
        EXPECT_EQ(fed.results[0].command, QStringLiteral("PLOT"));
        EXPECT_FALSE(fed.results[0].done);
        EXPECT_TRUE(fed.results[0].message.contains(c.promptStart)) << fed.results[0].message.toStdString();
        EXPECT_TRUE(fed.waiting.isEmpty());
        EXPECT_TRUE(s.host.jobs.empty());
        EXPECT_TRUE(s.host.loads.isEmpty()) << "the rest of the text must be dropped";
        EXPECT_FALSE(s.line.busy());
        // The log line must quote the answer and then name the prompt straight after it, so the
        // check looks for this prefix and then at what follows.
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
    // One item holds two inputs, because "Y" brings up an extra prompt for the file name. The
    // indexes of the later answers stay as they were.
    answers[15] = QStringLiteral("Y\rout/plot.pdf"); // write to file, then its name
    answers[16] = QStringLiteral("Y");               // save the page setup
    s.send(answers.join(u'\r'));
    ASSERT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    EXPECT_EQ(s.host.jobs[0].outputFile, QStringLiteral("out/plot.pdf"));
    EXPECT_TRUE(s.host.jobs[0].setup.fit);
    // The answer "." stands for no plot style table, and "F" as the scale means fit.
    EXPECT_TRUE(s.host.jobs[0].setup.styleTable.isEmpty());
    ASSERT_TRUE(s.host.saved.has_value());
    EXPECT_EQ(s.host.saved->device, QStringLiteral("PDF"));
}

TEST(PlotCommand, AnswersMaySpanTextsAndCrLfEndsOneInput)
{
    Session s;
    const QString text = plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:1"),
                                  QStringLiteral("acad.ctb"));
    // The cut may fall inside an answer, so the unfinished piece has to be kept and joined with
    // the next text.
    const qsizetype half = text.size() / 2;
    s.send(text.left(half));
    EXPECT_TRUE(s.line.busy());
    QString rest = text.mid(half);
    // CR and LF together must end one input. If the LF counted as well, it would enter an empty
    // answer at the next prompt and shift all that follow.
    rest.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
    s.send(rest);
    EXPECT_EQ(s.host.jobs.size(), 1u) << s.log.join(u'\n').toStdString();
    EXPECT_FALSE(s.line.busy());
}

TEST(CommandLine, LoadReadsLispStringEscapes)
{
    Session s;
    // The escapes are read twice, by C++ and then by LISP. The command line gets two backslashes
    // between the folders and makes one of them; \101 is octal for 65, the letter A. LOAD is found
    // in either case.
    s.send(QStringLiteral("(load \"C:\\\\Tools\\\\plot.lsp\")\r(LOAD \"a \\\"q\\\" \\101.lsp\")\r"));
    EXPECT_EQ(s.host.loads, (QStringList{QStringLiteral("C:\\Tools\\plot.lsp"), QStringLiteral("a \"q\" A.lsp")}));
    EXPECT_TRUE(s.log.contains(QStringLiteral("Loaded \"C:\\Tools\\plot.lsp\"")));
}

TEST(CommandLine, FailedLoadsUnknownCommandsAndLispAreLogged)
{
    Session s;
    s.send(QStringLiteral("(load \"/x/missing.lsp\")\rFROB\r(setq a 1)\r(load \"open\r"));
    // The whole log is compared, so the order counts too: each input is echoed after "Command: "
    // and then followed by its outcome. An input that fails does not stop the next one, and a
    // string left open is reported as a bad argument.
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
        // Busy means that PLOT was recognised and waits for its first answer; an unknown command
        // would leave the line idle.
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
    // A failed save does not drop the rest of the text, unlike a bad answer to a prompt, so PLOT
    // still starts.
    s.send(QStringLiteral("_QSAVE\rPLOT\r"));
    EXPECT_EQ(s.host.saves, 3);
    EXPECT_TRUE(s.log.join(u'\n').contains(QStringLiteral("QSAVE failed: disk full")));
    EXPECT_TRUE(s.log.join(u'\n').contains(QStringLiteral("PLOT"))) << "the next input starts the next command";
}

} // namespace

namespace {

// What one result should be. The message is checked for a part only, so its exact wording may
// change around that part.
struct Expected
{
    QString command;
    bool done;
    QString says; // part of the message
};

void expectResults(const QList<Result>& results, const std::vector<Expected>& expected, const QStringList& log)
{
    // The loop indexes both lists, so their sizes must match first. A failure here leaves this
    // function but not the calling test, which goes on with its own checks.
    ASSERT_EQ(size_t(results.size()), expected.size()) << log.join(u'\n').toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Result& r = results[qsizetype(i)];
        EXPECT_EQ(r.command, expected[i].command);
        EXPECT_EQ(r.done, expected[i].done);
        EXPECT_TRUE(r.message.contains(expected[i].says)) << r.message.toStdString();
    }
}

TEST(CommandResults, EachCommandSaysWhetherItWasCarriedOut)
{
    Session s;
    QStringList cancelled = plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:1"),
                                     QStringLiteral("acad.ctb"))
                                .split(u'\r');
    // Typed differently from the first plot, to show that a result names the command as it was
    // entered.
    cancelled[0] = QStringLiteral("-plot");
    cancelled[17] = QStringLiteral("N"); // Proceed with plot? No
    // Seven commands in one text, some of them failing. Declining the last prompt is a proper
    // answer, so the save after the cancelled plot still runs.
    const Fed fed = s.send(QStringLiteral("(load \"tools.lsp\")\rFROB\r(load \"missing.lsp\")\r")
                           + plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:1"),
                                      QStringLiteral("acad.ctb"))
                           + cancelled.join(u'\r') + QStringLiteral("_QSAVE\r(setq a 1)\r"));
    expectResults(fed.results,
                  {{QStringLiteral("(load \"tools.lsp\")"), true, QStringLiteral("Loaded \"tools.lsp\"")},
                   {QStringLiteral("FROB"), false, QStringLiteral("Unknown command")},
                   {QStringLiteral("(load \"missing.lsp\")"), false, QStringLiteral("(no such file)")},
                   {QStringLiteral("PLOT"), true, QStringLiteral("ok")},
                   {QStringLiteral("-plot"), false, QStringLiteral("Plot cancelled.")},
                   {QStringLiteral("_QSAVE"), true, QStringLiteral("Saved")},
                   {QStringLiteral("(setq a 1)"), false, QStringLiteral("no function definition: SETQ")}},
                  s.log);
    // One job for two PLOT commands: the cancelled one did not reach the host.
    EXPECT_EQ(s.host.jobs.size(), 1u);
    EXPECT_TRUE(fed.waiting.isEmpty());
    EXPECT_FALSE(fed.work);
}

TEST(CommandResults, FailedPlotsAndSavesAreNotDone)
{
    // With both set to fail, the save must still be tried after the plot, and each must give its
    // own result.
    Session s;
    s.host.plotFails = true;
    s.host.saveFails = true;
    const Fed fed = s.send(plotText(QStringLiteral("Printer A"), QStringLiteral("A4"), QStringLiteral("1:1"),
                                    QStringLiteral("acad.ctb"))
                           + QStringLiteral("QSAVE\r"));
    expectResults(fed.results,
                  {{QStringLiteral("PLOT"), false, QStringLiteral("printer on fire")},
                   {QStringLiteral("QSAVE"), false, QStringLiteral("disk full")}},
                  s.log);
    EXPECT_TRUE(s.log.contains(QStringLiteral("Plot failed: printer on fire")));
}

TEST(CommandResults, ATextEndingMidCommandSaysWhichWaits)
{
    Session s;
    Fed fed = s.send(QStringLiteral("(load \"a.lsp\")\r_plot\rY\r"));
    // "Y" answered the first prompt, so the command waits at its second one. The finished load
    // gives a result at once, while the waiting command has none yet.
    EXPECT_EQ(fed.waiting, QStringLiteral("_plot"));
    expectResults(fed.results, {{QStringLiteral("(load \"a.lsp\")"), true, QStringLiteral("Loaded")}}, s.log);
    // Typed but not entered: the same command still waits.
    fed = s.send(QStringLiteral("model"));
    // The text had no line end, so it is held back as the start of an answer and the command does
    // not move on.
    EXPECT_EQ(fed.waiting, QStringLiteral("_plot"));
    EXPECT_TRUE(fed.results.isEmpty());
}

// The command line stops at a plot or a save and goes on only when told
// how it went, so the rest of the text waits for the work.
TEST(CommandResults, WorkIsHandedOverAndTheRestWaitsForIt)
{
    FakeHost host;
    CommandLine line;
    QStringList log;
    const Print print = [&log](const QString& l) { log.append(l); };
    Fed fed = line.feed(plotText(QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("1:1"),
                                 QStringLiteral("acad.ctb"))
                            + QStringLiteral("QSAVE\r(load \"after.lsp\")\rPLOT\r"),
                        host, print);
    // feed stops as soon as the plot's answers are complete and returns the job instead of calling
    // the host. Until finish is called there is no result, and the inputs behind it stay unread.
    ASSERT_EQ(fed.work.kind, Work::Kind::Plot);
    EXPECT_EQ(fed.work.plot.setup.paper, QStringLiteral("A3"));
    EXPECT_TRUE(fed.results.isEmpty());
    EXPECT_TRUE(line.working());
    EXPECT_TRUE(host.jobs.empty()) << "the caller plots";
    EXPECT_TRUE(host.loads.isEmpty()) << "the rest waits";

    // finish reports how the work went, records the result and reads on, here only as far as the
    // save, which is handed over in turn.
    fed = line.finish(true, QStringLiteral("sent to PDF"), host, print);
    expectResults(fed.results, {{QStringLiteral("PLOT"), true, QStringLiteral("sent to PDF")}}, log);
    ASSERT_EQ(fed.work.kind, Work::Kind::Save);
    EXPECT_EQ(host.saves, 0);

    // A failed save does not hold up the rest: the load runs within this same call, and the last
    // PLOT stops at its first prompt.
    fed = line.finish(false, QStringLiteral("read-only folder"), host, print);
    expectResults(fed.results,
                  {{QStringLiteral("QSAVE"), false, QStringLiteral("read-only folder")},
                   {QStringLiteral("(load \"after.lsp\")"), true, QStringLiteral("Loaded")}},
                  log);
    EXPECT_FALSE(fed.work);
    EXPECT_FALSE(line.working());
    EXPECT_EQ(fed.waiting, QStringLiteral("PLOT"));
    EXPECT_TRUE(log.contains(QStringLiteral("Plot sent: sent to PDF")));
    EXPECT_TRUE(log.contains(QStringLiteral("; error: QSAVE failed: read-only folder")));
}

TEST(PendingInput, TextWithoutALineEndIsRefusedPastTheCap)
{
    // The last text is the one that must be refused; for the texts before it no result is checked.
    struct Case
    {
        const char* what;
        QStringList texts;    // sent in turn; the last one crosses the cap
        QString waitingAfter; // a command that waits on
    };
    // Half the cap rounded down, plus one. Two of them exceed the cap whether it is even or odd: a
    // cap of 10 gives 6 + 6 = 12, and one of 11 gives 6 + 6 = 12.
    const QString half(kMaxPendingInput / 2 + 1, u'x');
    const Case cases[] = {
        {"one text", {QString(kMaxPendingInput + 1, u'A')}, QString()},
        {"piled up over texts", {half, half}, QString()},
        {"an answer to a waiting command", {QStringLiteral("PLOT\r"), QString(kMaxPendingInput + 1, u'Y')},
         QStringLiteral("PLOT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        Fed fed;
        for (const QString& text : c.texts)
            fed = s.send(text);
        ASSERT_EQ(fed.results.size(), 1);
        EXPECT_FALSE(fed.results[0].done);
        EXPECT_TRUE(fed.results[0].message.startsWith(QStringLiteral("Command text refused"))) << fed.results[0].message.toStdString();
        EXPECT_LT(fed.results[0].command.size(), 100) << "the refused text is not repeated whole";
        // The refusal drops the typed text but not the command that was waiting for it, so PLOT
        // can still be answered.
        EXPECT_EQ(fed.waiting, c.waitingAfter);
        EXPECT_EQ(s.log.last(), fed.results[0].message);
        // What was dropped does not come back with the next line end.
        const qsizetype before = s.log.size();
        fed = s.send(QStringLiteral("\r"));
        EXPECT_TRUE(fed.results.isEmpty());
        // With nothing waiting, a lone CR adds nothing to the log. With PLOT waiting, the log ends
        // with the first prompt and nothing behind it, so none of the refused text was taken as
        // its answer.
        if (c.waitingAfter.isEmpty())
            EXPECT_EQ(s.log.size(), before);
        else
            EXPECT_EQ(s.log.last(), QStringLiteral("Detailed plot configuration? [Yes/No] <Yes>: "));
        // The long text must not get into the log by another way either, such as the echo of an
        // input.
        for (const QString& line : std::as_const(s.log))
            EXPECT_LT(line.size(), 200);
    }
}

TEST(PendingInput, TextUpToTheCapWaitsForItsLineEnd)
{
    Session s;
    QString text(kMaxPendingInput - 2, u' ');
    // Four characters replace four blanks, so the length stays at the cap less 2, and the CR sent
    // next brings it to the cap less 1.
    text.replace(0, 4, QStringLiteral("QSAV"));
    Fed fed = s.send(text);
    EXPECT_TRUE(fed.results.isEmpty());
    fed = s.send(QStringLiteral("\r"));
    ASSERT_EQ(fed.results.size(), 1);
    // The first text was kept whole and became one input when the CR came. QSAV lacks the last
    // letter of QSAVE, so it is an unknown command and saves nothing.
    EXPECT_TRUE(fed.results[0].message.contains(QStringLiteral("Unknown command"))) << "QSAV and blanks: one input";
}

} // namespace
