// cadhost.exe: the stand-in CAD host on Windows. It opens DXF drawings and,
// until its COM front serves them, is driven through its own command line:
// each --command and --save runs on the in-process model, in order, and
// prints the host's outcome. Ctrl+C or closing the console stops it after
// the step under way, as SIGTERM stops the Linux host; the steps not run
// are then named as not attempted.

#include "app/hooks.h"
#include "app/hostsetup.h"
#include "app/quitsignals.h"
#include "dxfload.h"
#include "hostplotter.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

void say(FILE* stream, const QString& text)
{
    // UTF-8, whatever the console's code page: tests and scripts read it.
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int fail(const QString& text, int code)
{
    say(stderr, QStringLiteral("cadhost: ") + text);
    return code;
}

// Exit codes.
constexpr int kAllDone = 0;
constexpr int kStepFailed = 1;
constexpr int kUsage = 2;
constexpr int kStopped = 3;

} // namespace

int main(int argc, char** argv)
{
    // Lines end in "\n" as on Linux, for the scripts that read them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Plots lay out text with Qt's fonts, which need a GUI application, never
    // a window: the minimal platform with the system's fonts (offscreen on
    // Windows finds none).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cadhost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CADHOST_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in CAD host: opens DXF drawings in order (the last one is active), then runs the steps\n"
        "given (--command, --set-attribute, --save) in their order on the open drawings and ends. Each\n"
        "step prints the command log's new lines and one line per outcome, \"done: WHAT: MESSAGE\" or\n"
        "\"failed: WHAT: REASON\", as the host confirmed it. Exit code 0: every drawing opened and every\n"
        "step done; 1: one of them failed; 2: a wrong command line; 3: stopped (Ctrl+C, the console\n"
        "closed) before the last step. Only regular files are opened, of at most %1 MiB.\n"
        "Printing to a system printer is not available in this build: the PDF device writes\n"
        "<drawing>-<layout>.pdf beside the drawing, or into --plot-dir.")
                                         .arg(cad::kMaxDrawingBytes >> 20));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DRAWING.dxf"), QStringLiteral("Drawings to open, in order."),
                                 QStringLiteral("[DRAWING.dxf...]"));
    const cadhost::HostOptions hostOptions;
    const cadhost::HookOptions hookOptions;
    parser.addOptions(hostOptions.all());
    parser.addOptions(hookOptions.all());
    // Answered here rather than by process(): on Windows that shows its texts
    // in a message box when it sees no console, and a host has no windows.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText(), kUsage);
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (parser.isSet(versionOption)) {
        say(stdout, QStringLiteral("cadhost %1").arg(QCoreApplication::applicationVersion()));
        return kAllDone;
    }

    auto model = std::make_shared<cad::HostModel>();
    cadplot::PlotterOptions plotterOptions;
    if (const QString error = cadhost::applyHostOptions(parser, hostOptions, &plotterOptions); !error.isEmpty())
        return fail(error, kUsage);
    cadhost::equipModel(*model, plotterOptions);
    const QList<cadhost::HookStep> steps = cadhost::hookSteps(parser, hookOptions);

    cadhost::QuitOnSignals quit;
    if (!quit.isValid())
        return fail(QStringLiteral("cannot watch for Ctrl+C and the console's closing"), 1);

    int code = kAllDone;
    if (cadhost::openDrawings(*model, parser.positionalArguments(),
                              [](const QString& why) { say(stderr, QStringLiteral("cadhost: ") + why); })
        > 0)
        code = kStepFailed;

    // One step a turn of the event loop, so that a quit asked for meanwhile
    // ends the run between steps.
    qsizetype next = 0;
    bool finished = false;
    QTimer stepper;
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, &app, [&] {
        if (next == steps.size()) {
            finished = true;
            app.exit(code);
            return;
        }
        if (!cadhost::runHookStep(*model, steps[next++], [](const QString& line) { say(stdout, line); }))
            code = kStepFailed;
    });
    stepper.start();
    app.exec();
    stepper.stop();
    if (!finished) {
        for (qsizetype i = next; i < steps.size(); ++i)
            say(stdout, QStringLiteral("not attempted: %1").arg(steps[i].text));
        return kStopped;
    }
    return code;
}
