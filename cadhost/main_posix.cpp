// cadhost: the stand-in CAD host. Opens DXF drawings and serves their
// automation object model on D-Bus as BricscadApp.AcadApplication until
// SIGINT or SIGTERM.

#include "app/drawingloader.h"
#include "app/faults.h"
#include "app/generate.h"
#include "app/hostsetup.h"
#include "app/jobrunner.h"
#include "app/quitsignals.h"
#include "dxfload.h"
#include "hostplotter.h"
#include "hostservice.h"
#include "interfaces.h"
#include "longcalls.h"

#include "host/attach.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void say(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int fail(const QString& text, int code)
{
    say(stderr, QStringLiteral("cadhost: ") + text);
    return code;
}

void tellReady(int fd)
{
    say(stdout, QStringLiteral("ready"));
    if (fd >= 0) {
        static const char line[] = "ready\n";
        [[maybe_unused]] const ssize_t n = ::write(fd, line, sizeof line - 1);
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    cadhost::blockQuitSignals(); // before any thread starts
    // Plots lay out text with Qt's fonts, which need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cadhost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CADHOST_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in CAD host: opens DXF drawings in order (the last one is active) and serves\n"
                       "their automation object model on D-Bus as %1 until SIGINT or SIGTERM.\n"
                       "A person drives it through com.tarnwick.CadHost.Control at /Control, e.g.\n"
                       "  gdbus call --session --dest %1 --object-path /Control \\\n"
                       "    --method com.tarnwick.CadHost.Control.ListDrawings\n"
                       "(OpenDrawing PATH, CloseDrawing N, SetActive N, Save N, Status, ListDrawings,\n"
                       "CommandLog, ModelState). N is a drawing's number as ListDrawings lists it (its\n"
                       "/Documents/N path); numbers stay with their drawings, and a closed one names none.\n"
                       "OpenDrawing reads the file in the background and answers once it is open; other calls\n"
                       "are answered meanwhile. Only regular files are opened, of at most %3 MiB (more is\n"
                       "refused: reading takes a few times a drawing's size in memory).\n"
                       "Plots and saves run one at a time in the background too: SendCommand, PlotToDevice and\n"
                       "Save answer once theirs end, and Status says what runs meanwhile; so do previews, the\n"
                       "extents (EXTMIN, EXTMAX) and every build of a drawing's geometry. SIGINT or SIGTERM\n"
                       "cancels a plot and abandons a save before it replaces the file; a save that replaced\n"
                       "its file is answered as saved.\n\n"
                       "Faults for tests (--fault SPEC; DRAWING is a DWGNAME, HANDLE an entity's handle):\n%2")
            .arg(QLatin1String(host::kHostProgId), cadhost::faultForms().chopped(1))
            .arg(cad::kMaxDrawingBytes >> 20));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DRAWING.dxf"), QStringLiteral("Drawings to open, in order."),
                                 QStringLiteral("[DRAWING.dxf...]"));
    const QCommandLineOption busOption(QStringLiteral("bus"),
                                       QStringLiteral("Serve on the bus at ADDRESS instead of the session bus."),
                                       QStringLiteral("ADDRESS"));
    const QCommandLineOption readyOption(
        QStringLiteral("ready-fd"),
        QStringLiteral("Write \"ready\" to file descriptor N (and close it) once the bus name is owned; "
                       "\"ready\" is printed on standard output then in any case."),
        QStringLiteral("N"));
    const QCommandLineOption generateOption(
        QStringLiteral("generate"),
        QStringLiteral("Before the files, open N made-up drawings of M entities each (for timing), as NxM."),
        QStringLiteral("NxM"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"), QStringLiteral("For tests: misbehave as SPEC says (repeatable; forms above)."),
        QStringLiteral("SPEC"));
    const cadhost::HostOptions hostOptions;
    parser.addOptions({busOption, readyOption, generateOption, faultOption});
    parser.addOptions(hostOptions.all());
    parser.process(app);

    if (const QString mismatch = cadhost::interfaceNameMismatch(); !mismatch.isEmpty())
        return fail(QStringLiteral("interface names disagree: %1").arg(mismatch), 70);

    int readyFd = -1;
    if (parser.isSet(readyOption)) {
        bool ok = false;
        readyFd = parser.value(readyOption).toInt(&ok);
        if (!ok || readyFd < 0)
            return fail(QStringLiteral("--ready-fd takes a file descriptor number"), 2);
    }

    auto model = std::make_shared<cad::HostModel>();
    if (parser.isSet(generateOption)) {
        const auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(generateOption));
        if (!m.hasMatch())
            return fail(QStringLiteral("--generate takes NxM, e.g. 50x2000"), 2);
        model = cadhost::generateModel(m.captured(1).toInt(), m.captured(2).toInt());
    }
    cadplot::PlotterOptions plotterOptions;
    if (const QString error = cadhost::applyHostOptions(parser, hostOptions, &plotterOptions); !error.isEmpty())
        return fail(error, 2);
    cadhost::equipModel(*model, plotterOptions);
    // The host goes on with the drawings it could read.
    cadhost::openDrawings(*model, parser.positionalArguments(),
                          [](const QString& why) { say(stderr, QStringLiteral("cadhost: ") + why); });
    cadhost::Faults faults;
    for (const QString& spec : parser.values(faultOption)) {
        QString error;
        if (!cadhost::applyFault(*model, spec, &error, &faults))
            return fail(error, 2);
    }

    // Watched before the bus is reached: a SIGTERM from then on ends the host cleanly.
    cadhost::QuitOnSignals quit;
    if (!quit.isValid())
        return fail(QStringLiteral("cannot watch for SIGINT and SIGTERM"), 1);

    QDBusConnection bus = parser.isSet(busOption)
        ? QDBusConnection::connectToBus(parser.value(busOption), QStringLiteral("cadhost"))
        : QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(QStringLiteral("cannot connect to the bus: %1").arg(bus.lastError().message()), 1);

    cadhost::DrawingLoader loader(model, cad::kMaxDrawingBytes);
    cadhost::ControlActions control;
    control.openDrawing = [&loader, model](const QString& path, cadhost::LaterReply reply) {
        loader.open(path, [reply, model](std::variant<int, QString> outcome) {
            if (const int* index = std::get_if<int>(&outcome))
                reply.answer({qint32(model->documents[*index]->id)}); // the number ListDrawings lists
            else
                reply.fail(std::get<QString>(outcome));
        });
    };
    // Plots and saves run here, one at a time, while the service answers
    // other calls; the worker plots with a plotter of its own.
    cadhost::JobRunner runner;
    runner.holdWorkUntil(faults.holdWork, faults.deafPlots);
    runner.holdAfterWorkUntil(faults.holdAfterWork);
    runner.holdPlotsUntil(faults.holdPlots);
    cadhost::LongCalls longCalls(model, runner, std::make_shared<cadplot::HostPlotter>(plotterOptions));
    cadhost::HostService service(model, control, &longCalls);
    if (faults.answerLimit > 0)
        service.setAnswerLimit(faults.answerLimit);
    QString error;
    if (!service.registerOn(bus, &error))
        return fail(error, 1);

    const QString name = QLatin1String(host::kHostProgId);
    if (!bus.registerService(name)) {
        const QString owner = bus.interface()->serviceOwner(name).value();
        return fail(owner.isEmpty()
                        ? QStringLiteral("cannot own %1: %2").arg(name, bus.lastError().message())
                        : QStringLiteral("another host already owns %1 on this bus (%2); not starting")
                              .arg(name, owner),
                    3);
    }

    // A host is of no use without its bus: when the bus goes (its session
    // ended, the daemon was killed), so does the host, as on SIGTERM.
    QTimer busWatch;
    QObject::connect(&busWatch, &QTimer::timeout, &app, [&bus, &app] {
        if (!bus.isConnected()) {
            say(stderr, QStringLiteral("cadhost: the bus went away; quitting"));
            app.exit(0);
        }
    });
    busWatch.start(500);

    tellReady(readyFd);
    const int code = app.exec();

    // Quitting: a plot under way is cancelled and a save abandoned before
    // it replaces the file; jobs not started are dropped. Qt finishes a PDF
    // page (compressing it) without looking at the cancel flag: a plot that
    // goes on past the grace time is left to die with the process.
    // A drawing being opened is dropped the same way.
    constexpr int kQuitGraceMs = 1000;
    const bool idle = runner.stop(kQuitGraceMs) && loader.stop(kQuitGraceMs);
    bus.unregisterService(name);
    service.unregisterFrom(bus);
    if (!idle) {
        // The answers queued before reached the bus with the name's release.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
