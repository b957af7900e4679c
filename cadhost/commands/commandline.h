#pragma once

// The host's command line: texts sent to a drawing are cut into inputs at
// each CR (or LF; CR LF counts once), and each input answers the running
// command's prompt or starts a command. Pure: what a command does to the
// drawing goes through CommandHost, and every line it prints goes to the
// print function, so tests and fuzzers drive it with text alone.
//
// A plot or a save may take long. The command line does not run them
// itself: it stops at such work and hands it to its caller (Fed::work), who
// runs it (cadhost on a worker thread, while it answers other calls) and
// brings the outcome back through finish(); the rest of the text then goes
// on. run() does all of that at once, through CommandHost::plot and save.

#include "pagesetup.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace cadcmd {

// What commands may ask of and do to the drawing they run in.
class CommandHost
{
public:
    virtual ~CommandHost() = default;
    virtual QStringList devices() = 0;
    virtual QStringList papers(const QString& device) = 0;
    virtual QStringList styleTables() = 0;
    virtual PageSetup pageSetup() = 0; // the drawing's plot configuration 0: the prompts' defaults
    // The drawing's paper space layouts, in tab order ("Model" is not one).
    virtual QStringList layouts() { return {}; }
    virtual void savePageSetup(const PageSetup& setup) = 0;
    // False, with the reason in message, when the plot was not handed over.
    virtual bool plot(const PlotJob& job, QString* message) = 0;
    // Reads a LISP file; false with the reason when it cannot.
    virtual bool loadLisp(const QString& path, QString* message) = 0;
    // Saves the drawing to its file; false with the reason when it cannot.
    virtual bool save(QString* message)
    {
        *message = QStringLiteral("saving is not available");
        return false;
    }
};

using Print = std::function<void(const QString& line)>;

// How one command ended.
struct Result
{
    QString command;   // as typed
    bool done = false; // carried out: a plot handed over, a save written, a file loaded
    QString message;   // the host's words: what it did, or why it did not
};

// Long work a command waits for.
struct Work
{
    enum class Kind { None, Plot, Save };
    Kind kind = Kind::None;
    PlotJob plot; // Kind::Plot

    explicit operator bool() const { return kind != Kind::None; }
};

// What one text, or the rest of one, did.
struct Fed
{
    QList<Result> results; // the commands that ended, in order
    // Set: the command line stopped for this work; finish() goes on.
    Work work;
    // The command waiting for more input when the text ran out (as typed).
    QString waiting;
};

// A command in progress: asks one prompt after another.
class Command
{
public:
    enum class Step { More, Done, Refused, Work };
    virtual ~Command() = default;
    virtual QString prompt() const = 0;
    // Runs as the command starts: one that asks nothing ends or hands over
    // its work here.
    virtual Step begin(CommandHost&, const Print&) { return Step::More; }
    // Takes one input. Refused: the input does not answer the prompt; the
    // command ends and the rest of the text is dropped.
    virtual Step answer(const QString& input, CommandHost& host, const Print& print) = 0;
    // After Step::Work: what to run.
    const Work& work() const { return m_work; }
    // The work's outcome; the command has then ended.
    virtual void finish(bool ok, const QString& message, const Print& print);
    // Once it ended with Done or finish(): whether it was carried out, and the host's words.
    bool carriedOut() const { return m_done; }
    const QString& outcome() const { return m_outcome; }

protected:
    Step handOver(Work work)
    {
        m_work = std::move(work);
        return Step::Work;
    }
    void end(bool done, const QString& outcome)
    {
        m_done = done;
        m_outcome = outcome;
    }

private:
    Work m_work;
    bool m_done = false;
    QString m_outcome;
};

using CommandFactory = std::function<std::unique_ptr<Command>(CommandHost& host, const Print& print)>;

// The commands by name. A name typed with "_", "-" or "." in front, in any
// letter case, finds the same command.
const QHash<QString, CommandFactory>& commandTable();

// Input not yet ended by a line break beyond this many characters is
// dropped: nobody types a command that long, and it would pile up.
inline constexpr qsizetype kMaxPendingInput = qsizetype(1) << 20;

// One drawing's command line; it keeps a command that waits for more input,
// and input not yet ended by CR, from one text to the next.
class CommandLine
{
public:
    // Enters text. Stops early at a command's long work (Fed::work): the
    // caller runs it and calls finish(), and nothing else may be fed before.
    Fed feed(const QString& text, CommandHost& host, const Print& print);
    // The work feed() or finish() handed over has ended; the rest of the text goes on.
    Fed finish(bool ok, const QString& message, CommandHost& host, const Print& print);
    // feed() and finish() to the end of the text, the work done at once
    // through host.plot() and host.save().
    Fed run(const QString& text, CommandHost& host, const Print& print);

    // Forgets the text not entered yet: the drawing it was for is gone.
    void dropRest();

    bool busy() const { return m_running != nullptr; }
    // Work handed over and not finished yet.
    bool working() const { return m_working; }

private:
    Fed proceed(CommandHost& host, const Print& print);
    // One input; false when the rest of the text must be dropped.
    bool input(const QString& text, CommandHost& host, const Print& print, Fed& fed);
    void start(const QString& text, CommandHost& host, const Print& print, Fed& fed);
    // Takes what the running command's step means: it ended, or handed over work.
    void settle(Command::Step step, Fed& fed);

    std::unique_ptr<Command> m_running;
    QString m_typed;   // the running command, as typed
    QString m_pending; // typed, not yet entered
    QString m_rest;    // the text being entered, from m_at on
    qsizetype m_at = 0;
    bool m_working = false;
};

// A LISP string literal as the reader reads it: \\ \" \n \r \t \e and octal
// \nnn. start is the index just after the opening quote; *end receives the
// index after the closing quote, -1 when there is none.
QString readLispString(const QString& text, qsizetype start, qsizetype* end);

// The PLOT command.
std::unique_ptr<Command> makePlotCommand(CommandHost& host, const Print& print);

} // namespace cadcmd
