#pragma once

// The host's command line: texts sent to a drawing are cut into inputs at
// each CR (or LF; CR LF counts once), and each input answers the running
// command's prompt or starts a command. Pure: what a command does to the
// drawing goes through CommandHost, and every line it prints goes to the
// print function, so tests and fuzzers drive it with text alone.

#include "pagesetup.h"

#include <QHash>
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

// A command in progress: asks one prompt after another.
class Command
{
public:
    enum class Step { More, Done, Refused };
    virtual ~Command() = default;
    virtual QString prompt() const = 0;
    // Takes one input. Refused: the input does not answer the prompt; the
    // command ends and the rest of the text is dropped.
    virtual Step answer(const QString& input, CommandHost& host, const Print& print) = 0;
};

using CommandFactory = std::function<std::unique_ptr<Command>(CommandHost& host, const Print& print)>;

// The commands by name. A name typed with "_", "-" or "." in front, in any
// letter case, finds the same command.
const QHash<QString, CommandFactory>& commandTable();

// One drawing's command line; it keeps a command that waits for more input,
// and input not yet ended by CR, from one text to the next.
class CommandLine
{
public:
    void feed(const QString& text, CommandHost& host, const Print& print);
    bool busy() const { return m_running != nullptr; }

private:
    void input(const QString& text, CommandHost& host, const Print& print, bool* dropRest);
    void start(const QString& text, CommandHost& host, const Print& print);

    std::unique_ptr<Command> m_running;
    QString m_pending; // typed, not yet entered
};

// A LISP string literal as the reader reads it: \\ \" \n \r \t \e and octal
// \nnn. start is the index just after the opening quote; *end receives the
// index after the closing quote, -1 when there is none.
QString readLispString(const QString& text, qsizetype start, qsizetype* end);

// The PLOT command.
std::unique_ptr<Command> makePlotCommand(CommandHost& host, const Print& print);

} // namespace cadcmd
