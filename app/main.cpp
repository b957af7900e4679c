// Program entry: the command line when a subcommand is given, else the
// application title, the one window and the message loop.

#include "TarnwickUnit.h"
#include "cli/commandline.h"
#include "console.h"
#include "display.h"
#include "config/attdefs.h"
#include "config/numbers.h"
#include "config/programfiles.h"
#include "hostlink.h"
#include "plotting/systemprinters.h"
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
    console::write(console::Stream::Error, lines);
    if (type == QtFatalMsg)
        std::abort();
}

int usageError(const QString& text)
{
    console::write(console::Stream::Error, "tarnwick: " + text.toUtf8() + '\n' + kUsage);
    return cli::kExitUsage;
}

int failure(const QString& text)
{
    console::write(console::Stream::Error, "tarnwick: " + text.toUtf8() + '\n');
    return cli::kExitFailure;
}

// Rows of --untick: comma-separated row positions in the drawing list, 1 the first.
std::optional<QList<int>> parseRows(const QString& list)
{
    // One bad part rejects the whole list: "2, 4" gives 2 and 4, while "2,,4" and "0" give
    // nullopt. An empty string is rejected too, because splitting it yields one empty part.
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
            console::write(console::Stream::Output, "screenshot: " + QDir::toNativeSeparators(path).toUtf8() + '\n');
        else
            failure(QStringLiteral("%1 を保存できません").arg(QDir::toNativeSeparators(path)));
    }
    form.PageControl1->setCurrentIndex(0);
    return saved;
}

// Tells when the attach is done, for the phase timings.
class MarkingConnector : public host::IHostConnector
{
public:
    MarkingConnector(host::IHostConnector& inner, std::function<void(const char*)> mark)
        : m_inner(inner), m_mark(std::move(mark)) {}
    host::Attachment attach() override
    {
        // The mark comes after the inner call, so the phase includes the attach itself, whether or
        // not it succeeded. The attachment is passed on unchanged.
        host::Attachment a = m_inner.attach();
        if (m_mark)
            m_mark("attach");
        return a;
    }

private:
    // Held by reference: the wrapped connector has to outlive this one.
    host::IHostConnector& m_inner;
    std::function<void(const char*)> m_mark;
};

int runCommandLine(int argc, char** argv, QStringList args, QElapsedTimer& clock)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<QIODevice> outDevice = console::open(console::Stream::Output);
    const std::unique_ptr<QIODevice> errDevice = console::open(console::Stream::Error);
    QTextStream out(outDevice.get());
    QTextStream err(errDevice.get());
    // TARNWICK_TIMINGS=1 prints how long each phase took, on stderr.
    std::function<void(const char*)> mark;
    if (qEnvironmentVariableIntValue("TARNWICK_TIMINGS") > 0)
        mark = [&clock](const char* phase) {
            // QByteArray::number writes "." whatever the C library's locale.
            console::write(console::Stream::Error, QByteArray("timing ") + phase + ": "
                                                       + QByteArray::number(double(clock.nsecsElapsed()) / 1e6, 'f', 1)
                                                       + " ms\n");
            clock.restart();
        };
    if (mark)
        mark("start");
    // Before the bus connection starts Qt's D-Bus thread.
    const tarnwick::MachineNumbers numbers;
    HostLink link;
    MarkingConnector host(link, mark);
    cli::Context context;
    // Help only names the folder; a run prepares it as the window does.
    const QString program = QCoreApplication::applicationFilePath();
    const bool help = args.value(0) == QLatin1String("help") || args.contains(QLatin1String("--help"))
                      || args.contains(QLatin1String("-h"));
    context.programPath = help ? program : tarnwick::preparedProgramPath(program);
    context.configFolder = QDir::toNativeSeparators(tarnwick::programFilesFolder(program));
    context.connector = &host;
    SystemPrinters systemPrinters;
    context.printers = &systemPrinters;
    context.mark = mark;
    context.out = &out;
    context.err = &err;
    const int rc = cli::run(args, context);
    if (mark)
        console::write(console::Stream::Error, "count round-trips: " + QByteArray::number(link.roundTrips()) + '\n');
    AttDefs.clear();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    qInstallMessageHandler(headedMessage);
    const QStringList args = console::arguments(argc, argv);
    // Options and subcommands answer on the console they were typed in.
    if (!args.isEmpty())
        console::attachToParent();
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
        console::write(console::Stream::Output, "tarnwick " TARNWICK_VERSION "\n");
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
    if (const QString reason = noDisplayReason(); !reason.isEmpty()) {
        // Pictures need no screen; everything else is for a person at one.
        if (!parser.isSet(screenshots))
            return failure(reason + QStringLiteral("。サブコマンドはディスプレイなしで動きます: tarnwick --help"));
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
    HostLink host;
    FormServices services;
    services.host = &host;
    services.dialogs = &dialogs;
    SystemPrinters systemPrinters;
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
