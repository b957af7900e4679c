/*
 * Turns the program's arguments into a subcommand call and an exit code, or into help text.
 * wantsCommandLine tells whether the arguments are meant for this path or for the window; run then
 * finds the command, parses its options, checks the number of positional arguments and calls it.
 * Wrong usage ends in usageError, and failures a command throws are turned into exit codes in run.
 * The table from commands() feeds lookup, parsing and help alike, so a new entry there appears in
 * all of them.
 */
#include "commandline.h"

#include "commands.h"
#include "config/numbers.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

namespace cli {

namespace {

// Matches the whole name, upper and lower case being different, and returns nullptr for an unknown
// one. The pointer leads into the list behind commands(), so that list must outlive the call.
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
        // The left part is padded to 28 characters and followed by a space, so descriptions start
        // after 29. An option named printer without a value gives 11 characters and gets 17
        // spaces; a part longer than 28 is not cut but pushes its description to the right.
        QString left = QStringLiteral("  --") + o.name;
        if (!o.valueName.isEmpty())
            left += QLatin1Char(' ') + o.valueName;
        // A description's further lines stay in its column.
        QString description = o.description;
        // The 29 spaces must match the padding below plus its one space, or further lines leave
        // the column.
        description.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(29, QLatin1Char(' ')));
        text += left.leftJustified(28) + QLatin1Char(' ') + description + QLatin1Char('\n');
    }
    return text;
}

QString commandHelp(const Command& c)
{
    QString text = QStringLiteral("使い方: tarnwick %1\n\n%2\n").arg(c.synopsis, c.description);
    if (!c.options.isEmpty())
        text += QStringLiteral("\nオプション:\n") + optionsText(c);
    return text;
}

// Returns the exit code as well as printing, so callers can end with it directly. The text goes to
// the error stream and keeps the normal output clean for programs that read it.
int usageError(const Context& ctx, const QString& text)
{
    *ctx.err << errorLines(text) << Qt::endl
             << QStringLiteral("tarnwick: 使い方は tarnwick --help で表示します") << Qt::endl;
    return kExitUsage;
}

} // namespace

// To be called after a failed parse. It rewords the parser's English messages, starting with
// unknown options, of which just the first is named.
QString parseErrorText(const QCommandLineParser& parser)
{
    // Names come without dashes: x becomes -x, and paper becomes --paper.
    const auto dashed = [](const QString& name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return QStringLiteral("オプション %1 はありません").arg(dashed(unknown.first()));
    // The parser's other errors name the option between quotes.
    const QString text = parser.errorText();
    // Takes the text between the first and the last quote. In "Missing value after '--printer'."
    // these are at 20 and 30, so mid(21, 9) gives --printer. With fewer than two quotes the option
    // stays empty and the parser's text is returned as it is.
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
    // No arguments means the window. Of the options, just the two help forms are handled here:
    // plot gives true, while --acquire and --version give false.
    if (args.isEmpty())
        return false;
    const QString& first = args.first();
    // Anything that is no option names a subcommand, known or not.
    return first == QLatin1String("--help") || first == QLatin1String("-h") || !first.startsWith(QLatin1Char('-'));
}

// A known subcommand gets its own help. An empty or unknown name gets the general text, so run
// rejects unknown names before it calls this.
QString helpText(const QString& subcommand, const Context& ctx)
{
    if (const Command* c = findCommand(subcommand))
        return commandHelp(*c);
    // The headings ("サブコマンド:", ...) start their lines: the package test reads them.
    QString text = QStringLiteral(
        "使い方: tarnwick [ウィンドウのオプション]\n"
        "        tarnwick サブコマンド [オプション]\n"
        "        tarnwick help [サブコマンド]\n\n"
        "サブコマンドを付けないと、tarnwick はウィンドウを開きます。サブコマンドは動いている CAD ホストに\n"
        "つなぎ、ウィンドウの仕事をディスプレイなしで行います。\n\n"
        "サブコマンド:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1 %2\n").arg(c.name.leftJustified(8), c.summary);
    text += QStringLiteral("  %1 %2\n").arg(QStringLiteral("help").leftJustified(8),
                                             QStringLiteral("この説明か、1 つのサブコマンドのオプションを表示します。"));
    for (const Command& c : commands())
        if (!c.options.isEmpty())
            text += QStringLiteral("\n%1 のオプション:\n").arg(c.name) + optionsText(c);
    text += QStringLiteral(
        "\nウィンドウのオプション:\n"
        "  --acquire                  ウィンドウが出たら 取得 を 1 回押します。\n"
        "  --untick ROWS              取得してから、これらの行のチェックを外します (コンマ区切り)。\n"
        "  --screenshots FOLDER       取得し、どのページの画像も FOLDER に保存して終わります。\n"
        "                             メッセージはメッセージボックスでなく標準エラーに出ます。\n"
        "                             ウィンドウとほかのオプションにはディスプレイが要ります。\n"
        "  --version                  バージョンを表示します。\n"
        "  -h, --help                 この説明を表示します。\n\n"
        "ウィンドウでは: 図面一覧で F3 を押すと、いまの行の図面を印刷するとおりにプレビューします\n"
        "(画像はプレビューのウィンドウの大きさに合わせます)。プリンターがホストの PDF デバイスのとき、\n"
        "印刷 を右クリックすると 1 つの PDF にまとめる… が出ます: チェックした図面を 1 つの PDF にまとめます。\n"
        "進行状況バーの下の状態行をクリックすると、最後の実行の報告をすべて表示します。\n\n"
        "PDF への印刷: プリンターにホストの PDF デバイスを選びます (名前は tarnwick choices が出します)。\n"
        "例: tarnwick plot --printer PDF --style monochrome.ctb。図面ごとの行に出力先が出ます。\n\n"
        "終了コード: 0 成功、1 ホストかファイルのエラー、または失敗した図面か実行しなかった図面がある\n"
        "(メッセージは標準エラー)、2 使い方の誤り。\n");
    text += QStringLiteral("\n設定ファイルと定義ファイルの場所: %1\n").arg(ctx.configFolder);
    return text;
}

int run(const QStringList& args, const Context& ctx)
{
    // value(0) yields an empty string for an empty list, where first() would need at least one
    // element.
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
    // Options are recognized after positional arguments too, so their order on the line is free.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    QList<QCommandLineOption> options;
    for (const OptionSpec& o : command->options)
        options << QCommandLineOption(o.name, o.description, o.valueName);
    // Added by hand so that run itself prints the help through ctx.out and returns the exit code.
    options << QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions(options);
    QStringList argv = args;
    // The parser skips the first element as the program's name, so the subcommand's place is given
    // to it. Without this step nothing else would shift: the element exists because the command
    // was found by it.
    argv.first() = QStringLiteral("tarnwick");
    // parse reports an error by its result, whereas process would print and end the program
    // itself.
    if (!parser.parse(argv))
        return usageError(ctx, parseErrorText(parser));
    // Tested before the positional arguments are counted, so help can be asked for without giving
    // them.
    if (parser.isSet(QStringLiteral("help"))) {
        *ctx.out << commandHelp(*command);
        ctx.out->flush();
        return kExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    // The number must match exactly; too many are refused just as too few are.
    if (positional.size() != command->positionals.size())
        return usageError(ctx, QStringLiteral("%1 の書き方: tarnwick %2").arg(command->name, command->synopsis));

    Invocation inv{parser, positional, ctx};
    // What the subcommands print is read by programs: "." in every number.
    const tarnwick::MachineNumbers numbers;
    // A command can still find its arguments wrong while running, which counts as wrong usage; its
    // other reported failures give kExitFailure.
    try {
        return command->run(inv);
    } catch (const UsageError& e) {
        return usageError(ctx, e.message);
    } catch (const CommandError& e) {
        // An empty message prints nothing and passes on just the exit code.
        if (!e.message.isEmpty())
            *ctx.err << errorLines(e.message) << Qt::endl;
        return kExitFailure;
    }
}

} // namespace cli
