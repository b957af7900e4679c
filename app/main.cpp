// Program entry: the command line when a subcommand is given, else the
// application title, the one window and the message loop.

#include "TarnwickUnit.h"
#include "cli/commandline.h"
#include "config/attdefs.h"
#include "config/programfiles.h"
#include "host/dbus/dbushostconnector.h"
#include "plotting/qtprinters.h"
#include "qtclipboard.h"
#include "qtdialogs.h"
#include "stringgrid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

namespace {

// Saves a picture of each page, for a look at the window without a desktop.
void saveScreenshots(TForm5& form, const QString& folder)
{
    QDir().mkpath(folder);
    for (int page = 0; page < form.PageControl1->count(); ++page) {
        form.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("tarnwick-page%1.png").arg(page + 1));
        if (form.grab().save(path))
            std::printf("screenshot: %s\n", qPrintable(QDir::toNativeSeparators(path)));
        else
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
    }
    form.PageControl1->setCurrentIndex(0);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Tells when the attach is done, for the phase timings.
class MarkingConnector : public host::IHostConnector
{
public:
    MarkingConnector(host::IHostConnector& inner, std::function<void(const char*)> mark)
        : m_inner(inner), m_mark(std::move(mark)) {}
    host::Attachment attach() override
    {
        host::Attachment a = m_inner.attach();
        if (m_mark)
            m_mark("attach");
        return a;
    }

private:
    host::IHostConnector& m_inner;
    std::function<void(const char*)> m_mark;
};

int runCommandLine(int argc, char** argv, QElapsedTimer& clock)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // TARNWICK_TIMINGS=1 prints how long each phase took, on stderr.
    std::function<void(const char*)> mark;
    if (qEnvironmentVariableIntValue("TARNWICK_TIMINGS") > 0)
        mark = [&clock](const char* phase) {
            std::fprintf(stderr, "timing %s: %.1f ms\n", phase, double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
        };
    if (mark)
        mark("start");
    host::DBusHostConnector dbusHost;
    MarkingConnector host(dbusHost, mark);
    cli::Context context;
    // Help only names the folder; a run prepares it as the window does.
    const QString program = QCoreApplication::applicationFilePath();
    const bool help = args.value(0) == QLatin1String("help") || args.contains(QLatin1String("--help"))
                      || args.contains(QLatin1String("-h"));
    context.programPath = help ? program : tarnwick::preparedProgramPath(program);
    context.configFolder = QDir::toNativeSeparators(tarnwick::programFilesFolder(program));
    context.connector = &host;
    QtPrinters systemPrinters;
    context.printers = &systemPrinters;
    context.mark = mark;
    context.out = &out;
    context.err = &err;
    const int rc = cli::run(args, context);
    if (mark)
        std::fprintf(stderr, "count round-trips: %lld\n", static_cast<long long>(dbusHost.roundTrips()));
    AttDefs.clear();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    {
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        if (cli::wantsCommandLine(args))
            return runCommandLine(argc, argv, clock);
        // The window's unattended options run without a desktop too.
        const bool unattended = args.contains(QLatin1String("--screenshots")) || args.contains(QLatin1String("--acquire"));
        if (unattended && !hasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick Ver.0.98  '17/08/19"));

    QCommandLineParser parser; // --help is the command line's
    const QCommandLineOption acquire(QStringLiteral("acquire"), QStringLiteral("Press 取得 once the window is shown."));
    const QCommandLineOption untick(QStringLiteral("untick"),
                                    QStringLiteral("After acquiring, untick the given rows (comma-separated)."),
                                    QStringLiteral("rows"));
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                         QStringLiteral("Save a picture of every page into the folder, then quit."),
                                         QStringLiteral("folder"));
    parser.addOptions({acquire, untick, screenshots});
    parser.process(app);

    // With nobody at the screen, a message box would wait forever: its text
    // goes to standard error and the run goes on.
    const bool unattended = parser.isSet(screenshots)
                            || (parser.isSet(acquire) && QGuiApplication::platformName() == QLatin1String("offscreen"));
    QtDialogs qtDialogs;
    StderrDialogs stderrDialogs;
    IDialogs& dialogs = unattended ? static_cast<IDialogs&>(stderrDialogs) : qtDialogs;
    host::DBusHostConnector host;
    FormServices services;
    services.host = &host;
    services.dialogs = &dialogs;
    QtPrinters systemPrinters;
    OncePerRunPrinters printers(systemPrinters);
    services.printers = &printers;
    QtClipboard clipboard;
    services.clipboard = &clipboard;
    // Named after the program, in the folder its files are used from.
    services.programPath = tarnwick::preparedProgramPath(QApplication::applicationFilePath());

    int rc = 0;
    {
        TForm5 Form5(services);
        qtDialogs.setParent(&Form5);
        // Top-most, centred on the screen.
        Form5.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            Form5.move(screen->availableGeometry().center() - Form5.rect().center());
        Form5.show();

        QTimer::singleShot(0, &Form5, [&] {
            if (parser.isSet(acquire) || parser.isSet(screenshots)) {
                Form5.Button1Click();
                for (const QString& row : parser.value(untick).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    Form5.StringGrid1->setFlag(1, row.toInt(), false);
                Form5.DispCheckedCount();
            }
            if (parser.isSet(screenshots)) {
                saveScreenshots(Form5, parser.value(screenshots));
                QApplication::quit();
            }
        });
        rc = QApplication::exec();
        qtDialogs.setParent(nullptr);
    }
    AttDefs.clear();
    return rc;
}
