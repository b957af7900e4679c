/*
 * Describes a subcommand as data plus a function: Command says what may be typed, run() parses by
 * it, and the function receives the result as an Invocation.
 */
#pragma once

// The subcommands and what each takes.

#include "commandline.h"
#include "session.h"

#include <QCommandLineParser>
#include <QList>
#include <functional>

namespace cli {

struct UsageError
{
    QString message;
};

struct OptionSpec
{
    QString name;
    QString valueName; // empty for a flag
    QString description;
};

struct Invocation
{
    // A reference, like context below: an Invocation must not outlive the run() call that made it.
    const QCommandLineParser& options;
    QStringList positionals;
    const Context& context;
};

struct Command
{
    QString name;
    QString synopsis;
    QString summary;
    QString description;
    QList<OptionSpec> options;
    QStringList positionals;
    // Returns the exit code.
    std::function<int(const Invocation&)> run;
};

const QList<Command>& commands();

// Each subcommand's work.
int runList(const Invocation& inv);
int runPlot(const Invocation& inv);
int runChoices(const Invocation& inv);
int runExport(const Invocation& inv);
int runUpdate(const Invocation& inv);

} // namespace cli
