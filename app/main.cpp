// Program entry: the command line when a subcommand is given, else the
// application title, the one window and the message loop.

#include "TarnwickUnit.h"
#include "cli/commandline.h"
#include "config/attdefs.h"
#include "config/numbers.h"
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
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const char kUsage[] =
    "tarnwick: 書き方: tarnwick [--acquire] [--untick ROWS] [--screenshots FOLDER]\n"
    "tarnwick:         tarnwick --version | tarnwick サブコマンド [オプション]\n"
    "tarnwick: 使い方は tarnwick --help で表示します\n";

// Every line the program writes to standard error starts "tarnwick: ",
// warnings from the libraries included.
void headedMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QByteArray lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QByteArray bytes = line.toUtf8();
        lines += (bytes.startsWith("tarnwick: ") ? bytes : "tarnwick: " + bytes) + '\n';
    }
    std::fputs(lines.constData(), stderr);
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

int usageError(const QString& text)
{
    std::fprintf(stderr, "tarnwick: %s\n%s", qPrintable(text), kUsage);
    return cli::kExitUsage;
}

int failure(const QString& text)
{
    std::fprintf(stderr, "tarnwick: %s\n", qPrintable(text));
    return cli::kExitFailure;
}

// Rows of --untick: comma-separated row positions in the drawing list, 1 the first.
std::optional<QList<int>> parseRows(const QString& list)
{
    QList<int> rows;
    for (const QString& part : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int row = part.trimmed().toInt(&ok);
        if (!ok || row < 1)
            return std::nullopt;
        rows << row;
    }
    return rows;
}

// Probes with a real file: access() says yes to root on a read-only mount.
QString cannotWriteInto(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダー %1 を作れません").arg(folder);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tarnwick-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("%1 に書けません: %2").arg(folder, probe.errorString());
    return QString();
}

// Saves a picture of each page, for a look at the window without a desktop.
bool saveScreenshots(TForm5& form, const QString& folder)
{
    bool saved = true;
    for (int page = 0; page < form.PageControl1->count() && saved; ++page) {
        form.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("tarnwick-page%1.png").arg(page + 1));
        saved = form.grab().save(path);
        if (saved)
            std::printf("screenshot: %s\n", qPrintable(QDir::toNativeSeparators(path)));
        else
            failure(QStringLiteral("%1 を保存できません").arg(QDir::toNativeSeparators(path)));
    }
    std::fflush(stdout);
    form.PageControl1->setCurrentIndex(0);
    return saved;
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

int runCommandLine(int argc, char** argv, QStringList args, QElapsedTimer& clock)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // TARNWICK_TIMINGS=1 prints how long each phase took, on stderr.
    std::function<void(const char*)> mark;
    if (qEnvironmentVariableIntValue("TARNWICK_TIMINGS") > 0)
        mark = [&clock](const char* phase) {
            // QByteArray::number writes "." whatever the C library's locale.
            std::fprintf(stderr, "timing %s: %s ms\n", phase,
                         QByteArray::number(double(clock.nsecsElapsed()) / 1e6, 'f', 1).constData());
            clock.restart();
        };
    if (mark)
        mark("start");
    // Before the bus connection starts Qt's D-Bus thread.
    const tarnwick::MachineNumbers numbers;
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
    qInstallMessageHandler(headedMessage);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (cli::wantsCommandLine(args))
        return runCommandLine(argc, argv, args, clock);

    // The window's options are read before any application object exists:
    // making a QApplication without a display aborts the process.
    QCommandLineParser parser;
    const QCommandLineOption acquire(QStringLiteral("acquire"));
    const QCommandLineOption untick(QStringLiteral("untick"), QString(), QStringLiteral("rows"));
    const QCommandLineOption screenshots(QStringLiteral("screenshots"), QString(), QStringLiteral("folder"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({acquire, untick, screenshots, version, help});
    if (!parser.parse(QStringList{QStringLiteral("tarnwick")} + args))
        return usageError(cli::parseErrorText(parser));
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("引数 '%1' は使えません").arg(parser.positionalArguments().first()));
    if (parser.isSet(help))
        return runCommandLine(argc, argv, {QStringLiteral("--help")}, clock);
    if (parser.isSet(version)) {
        std::printf("tarnwick %s\n", TARNWICK_VERSION);
        return cli::kExitOk;
    }
    const std::optional<QList<int>> untickRows = parseRows(parser.value(untick));
    if (parser.isSet(untick) && !untickRows)
        return usageError(QStringLiteral("--untick には図面一覧の行の位置を 2,4 のように指定します (1 が先頭の行): '%1' は使えません").arg(parser.value(untick)));
    const QString shotFolder = parser.value(screenshots);
    if (parser.isSet(screenshots)) {
        if (shotFolder.isEmpty())
            return usageError(QStringLiteral("--screenshots にはフォルダーを指定します"));
        if (const QString problem = cannotWriteInto(shotFolder); !problem.isEmpty())
            return failure(problem);
    }
    if (!hasDisplay()) {
        // Pictures need no screen; everything else is for a person at one.
        if (!parser.isSet(screenshots))
            return failure(QStringLiteral("ウィンドウを開くディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も"
                                          "設定されていません)。サブコマンドはディスプレイなしで動きます: tarnwick --help"));
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick Ver.0.98  '17/08/19"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    installQtTranslations(app);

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
            // Unticking happens after an acquisition, so asking for it acquires.
            if (parser.isSet(acquire) || parser.isSet(screenshots) || parser.isSet(untick)) {
                Form5.Button1Click();
                const int drawings = Form5.StringGrid1->rowCount() - 1;
                for (int row : untickRows.value_or(QList<int>{})) {
                    if (row > drawings)
                        failure(QStringLiteral("--untick: 図面一覧に %1 行目はありません").arg(row));
                    Form5.StringGrid1->setFlag(1, row, false);
                }
                Form5.DispCheckedCount();
            }
            if (parser.isSet(screenshots))
                QApplication::exit(saveScreenshots(Form5, shotFolder) ? cli::kExitOk : cli::kExitFailure);
        });
        rc = QApplication::exec();
        qtDialogs.setParent(nullptr);
    }
    AttDefs.clear();
    return rc;
}
