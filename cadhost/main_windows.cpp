// cadhost.exe: the stand-in CAD host on Windows. It opens DXF drawings and
// serves them over COM (the application object in the running object table,
// found through the host's ProgID once --register wrote it) until Ctrl+C or
// the console's closing, as the Linux host serves on D-Bus until SIGTERM.
// Given steps (--command, --set-attribute, --save) it serves nothing: it
// runs them on the in-process model in order, prints the host's outcome,
// and ends; a stop then comes after the step under way, and the steps not
// run are named as not attempted.

#include "app/hooks.h"
#include "app/hostsetup.h"
#include "app/quitsignals.h"
#include "cadhost/com/registration.h"
#include "cadhost/com/server.h"
#include "cadhost/model/inprocess.h"
#include "dxfload.h"
#include "hostplotter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <optional>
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

// --register and --unregister: cadhost.exe under the host's ProgID, or no
// longer; another program's registration is left as it is.
int changeRegistration(bool add)
{
    cadcom::Registration registration;
    registration.exePath = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    registration.clsid = cadcom::kCadHostClsid;
    const cadcom::RegistrationResult result =
        add ? cadcom::registerServer(registration) : cadcom::unregisterServer(registration);
    say(result.done ? stdout : stderr, result.done ? result.message : QStringLiteral("cadhost: ") + result.message);
    return result.done ? kAllDone : kStepFailed;
}

// Serves the model until the event loop is asked to quit; the entry in the
// running object table goes before this returns.
int serve(QGuiApplication& app, std::shared_ptr<cad::HostModel> model)
{
    std::optional<cadcom::ActiveObject> served;
    try {
        served.emplace(cad::makeApplication(std::move(model)));
    } catch (const host::HostError& e) {
        return fail(QStringLiteral("cannot serve the drawings over COM: %1").arg(e.message()), 1);
    }
    say(stdout, QStringLiteral("ready"));
    const int code = app.exec();
    served.reset();
    return code;
}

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
        "Stand-in CAD host: opens DXF drawings in order (the last one is active) and serves their\n"
        "automation object model over COM as %2\n"
        "until Ctrl+C or the console closes; it prints \"ready\" once it is in the running object\n"
        "table. Clients find it through the ProgID, which --register writes (under\n"
        "HKLM\\Software\\Classes; it takes the real host's place, and is refused when another program\n"
        "owns the ProgID) and --unregister removes again. Nothing is registered otherwise; started by\n"
        "COM for a client (-Embedding), it refuses as it refuses any wrong command line.\n\n"
        "Given steps (--command, --set-attribute, --save) it serves nothing: it runs them in their\n"
        "order on the open drawings and ends. Each step prints the command log's new lines and one\n"
        "line per outcome, \"done: WHAT: MESSAGE\" or \"failed: WHAT: REASON\", as the host confirmed\n"
        "it. Exit code 0: every drawing opened and every step done (or served until stopped); 1: one\n"
        "of them failed, or serving or the registration failed; 2: a wrong command line; 3: stopped\n"
        "(Ctrl+C, the console closed) before the last step. Only regular files are opened, of at most\n"
        "%1 MiB. Printing to a system printer is not available in this build: the PDF device writes\n"
        "<drawing>-<layout>.pdf beside the drawing, or into --plot-dir.")
                                         .arg(cad::kMaxDrawingBytes >> 20)
                                         .arg(QLatin1String(host::kHostProgId)));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DRAWING.dxf"), QStringLiteral("Drawings to open, in order."),
                                 QStringLiteral("[DRAWING.dxf...]"));
    const cadhost::HostOptions hostOptions;
    const cadhost::HookOptions hookOptions;
    const QCommandLineOption registerOption(
        QStringLiteral("register"),
        QStringLiteral("Register this program as the COM server of %1 and end.").arg(QLatin1String(host::kHostProgId)));
    const QCommandLineOption unregisterOption(QStringLiteral("unregister"),
                                              QStringLiteral("Remove what --register wrote and end."));
    parser.addOptions(hostOptions.all());
    parser.addOptions(hookOptions.all());
    parser.addOptions({registerOption, unregisterOption});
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

    if (parser.isSet(registerOption) || parser.isSet(unregisterOption)) {
        if (parser.isSet(registerOption) && parser.isSet(unregisterOption))
            return fail(QStringLiteral("--register and --unregister exclude each other"), kUsage);
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return fail(QStringLiteral("--register and --unregister take no drawings and no other options"), kUsage);
        return changeRegistration(parser.isSet(registerOption));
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
    if (steps.isEmpty())
        return serve(app, model);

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
