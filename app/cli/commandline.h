#pragma once

// The command line: `tarnwick SUBCOMMAND [OPTIONS]` runs the window's work
// without a display and without creating a widget.

#include "host/attach.h"

class IPrinters;
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace cli {

// Exit codes.
enum { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Context
{
    QString programPath;                      // beside which the setting files lie
    QString configFolder;                     // the folder the setting files are used from
    host::IHostConnector* connector = nullptr;
    IPrinters* printers = nullptr;            // none: a system without printers
    QTextStream* out = nullptr;
    QTextStream* err = nullptr;
    // Marks the end of a phase of the run (for the benchmark), or nothing.
    std::function<void(const char* phase)> mark;
};

// True when the arguments (without the program name) ask for the command
// line rather than the window: a subcommand, `help`, or --help / -h.
bool wantsCommandLine(const QStringList& args);
// Why the parser refused the arguments, in the words of the other messages.
QString parseErrorText(const QCommandLineParser& parser);

// Runs one subcommand; returns the exit code.
int run(const QStringList& args, const Context& context);

// The whole help text, or one subcommand's.
QString helpText(const QString& subcommand, const Context& context);

} // namespace cli
