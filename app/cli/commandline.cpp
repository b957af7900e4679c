#include "commandline.h"

#include "commands.h"
#include "config/numbers.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

namespace cli {

namespace {

const Command* findCommand(const QString& name)
{
    for (const Command& c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString optionsText(const Command& c)
{
    QString text;
    for (const OptionSpec& o : c.options) {
        QString left = QStringLiteral("  --") + o.name;
        if (!o.valueName.isEmpty())
            left += QLatin1Char(' ') + o.valueName;
        text += left.leftJustified(26) + QLatin1Char(' ') + o.description + QLatin1Char('\n');
    }
    return text;
}

QString commandHelp(const Command& c)
{
    QString text = QStringLiteral("Usage: tarnwick %1\n\n%2\n").arg(c.synopsis, c.description);
    if (!c.options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + optionsText(c);
    return text;
}

int usageError(const Context& ctx, const QString& text)
{
    *ctx.err << errorLines(text) << Qt::endl
             << QStringLiteral("tarnwick: 使い方は tarnwick --help で表示します") << Qt::endl;
    return kExitUsage;
}

} // namespace

QString parseErrorText(const QCommandLineParser& parser)
{
    const auto dashed = [](const QString& name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return QStringLiteral("オプション %1 はありません").arg(dashed(unknown.first()));
    // The parser's other errors name the option between quotes.
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
    if (text.startsWith(QLatin1String("Missing value")) && !option.isEmpty())
        return QStringLiteral("%1 には値を指定します").arg(option);
    if (text.startsWith(QLatin1String("Unexpected value")) && !option.isEmpty())
        return QStringLiteral("%1 は値をとりません").arg(option);
    return text;
}

bool wantsCommandLine(const QStringList& args)
{
    if (args.isEmpty())
        return false;
    const QString& first = args.first();
    // Anything that is no option names a subcommand, known or not.
    return first == QLatin1String("--help") || first == QLatin1String("-h") || !first.startsWith(QLatin1Char('-'));
}

QString helpText(const QString& subcommand, const Context& ctx)
{
    if (const Command* c = findCommand(subcommand))
        return commandHelp(*c);
    QString text = QStringLiteral(
        "Usage: tarnwick [WINDOW OPTIONS]\n"
        "       tarnwick SUBCOMMAND [OPTIONS]\n"
        "       tarnwick help [SUBCOMMAND]\n\n"
        "Without a subcommand, tarnwick opens its window. Subcommands attach to the running CAD host\n"
        "and do the window's work without a display.\n\n"
        "Subcommands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1 %2\n").arg(c.name.leftJustified(8), c.summary);
    text += QStringLiteral("  %1 %2\n").arg(QStringLiteral("help").leftJustified(8),
                                             QStringLiteral("Show this text, or one subcommand's options."));
    for (const Command& c : commands())
        if (!c.options.isEmpty())
            text += QStringLiteral("\nOptions of %1:\n").arg(c.name) + optionsText(c);
    text += QStringLiteral(
        "\nWindow options:\n"
        "  --acquire                  Press 取得 once the window is shown.\n"
        "  --untick ROWS              Acquire, then untick these rows (comma-separated).\n"
        "  --screenshots FOLDER       Acquire, save a picture of every page into FOLDER, then quit.\n"
        "                             Messages go to standard error instead of message boxes.\n"
        "                             The window and its other options need a display.\n"
        "  --version                  Show the version.\n"
        "  -h, --help                 Show this text.\n\n"
        "In the window: F3 on the drawing list previews the current row's sheet as it would plot\n"
        "(the picture follows the preview window's size). With the host's PDF device as the printer,\n"
        "a right-click on 印刷 offers 1 つの PDF にまとめる…: the ticked drawings merged into one PDF.\n"
        "A click on the status line under the progress bar shows the last run's full report.\n\n"
        "Plots to PDF: choose the host's PDF device as the printer (tarnwick choices lists the names),\n"
        "e.g. tarnwick plot --printer PDF --style monochrome.ctb; each drawing's line says where it went.\n\n"
        "Exit codes: 0 success, 1 host or file error, or a drawing that failed or was not attempted\n"
        "(message on standard error), 2 usage error.\n");
    text += QStringLiteral("\nSettings and definitions: %1\n").arg(ctx.configFolder);
    return text;
}

int run(const QStringList& args, const Context& ctx)
{
    const QString first = args.value(0);
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        *ctx.out << helpText(QString(), ctx);
        ctx.out->flush();
        return kExitOk;
    }
    if (first == QLatin1String("help")) {
        const QString topic = args.value(1);
        if (!topic.isEmpty() && !findCommand(topic))
            return usageError(ctx, QStringLiteral("サブコマンド '%1' はありません").arg(topic));
        *ctx.out << helpText(topic, ctx);
        ctx.out->flush();
        return kExitOk;
    }
    const Command* command = findCommand(first);
    if (!command)
        return usageError(ctx, QStringLiteral("サブコマンド '%1' はありません").arg(first));

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    QList<QCommandLineOption> options;
    for (const OptionSpec& o : command->options)
        options << QCommandLineOption(o.name, o.description, o.valueName);
    options << QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions(options);
    QStringList argv = args;
    argv.first() = QStringLiteral("tarnwick");
    if (!parser.parse(argv))
        return usageError(ctx, parseErrorText(parser));
    if (parser.isSet(QStringLiteral("help"))) {
        *ctx.out << commandHelp(*command);
        ctx.out->flush();
        return kExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != command->positionals.size())
        return usageError(ctx, QStringLiteral("%1 の書き方: tarnwick %2").arg(command->name, command->synopsis));

    Invocation inv{parser, positional, ctx};
    // What the subcommands print is read by programs: "." in every number.
    const tarnwick::MachineNumbers numbers;
    try {
        return command->run(inv);
    } catch (const UsageError& e) {
        return usageError(ctx, e.message);
    } catch (const CommandError& e) {
        if (!e.message.isEmpty())
            *ctx.err << errorLines(e.message) << Qt::endl;
        return kExitFailure;
    }
}

} // namespace cli
