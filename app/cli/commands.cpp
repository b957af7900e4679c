#include "commands.h"

#include "table.h"

#include <QElapsedTimer>

namespace cli {

const QList<Command>& commands()
{
    static const QList<Command> all = {
        {QStringLiteral("list"), QStringLiteral("list [--format tsv|json]"),
         QStringLiteral("Acquire and print the listed drawings with their limits, scales and title-block values."),
         QStringLiteral("Attaches to the running CAD host, acquires as the window's 取得 does (same setting and\n"
                        "definition files) and prints one row per listed drawing in the grids' order: No., file\n"
                        "name, Lim W, Lim H, at A3, at A4, SHEET, PAGE, one column per definition, the folder.\n"
                        "TSV is UTF-8 with one header line; fields holding a TAB, a quote or a line break are\n"
                        "quoted as spreadsheet programs read them."),
         {{QStringLiteral("format"), QStringLiteral("tsv|json"), QStringLiteral("Output format (default tsv).")}},
         {},
         runList},
    };
    return all;
}

int runList(const Invocation& inv)
{
    const QString format = inv.options.isSet(QStringLiteral("format")) ? inv.options.value(QStringLiteral("format"))
                                                                        : QStringLiteral("tsv");
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw UsageError{QStringLiteral("--format takes tsv or json, not '%1'").arg(format)};
    const Context& ctx = inv.context;
    auto mark = [&ctx](const char* phase) {
        if (ctx.mark)
            ctx.mark(phase);
    };
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    mark("settings");
    session.acquire();
    mark("acquisition");
    const Table table = drawingTable(session);
    if (format == QLatin1String("json"))
        writeJson(*ctx.out, table);
    else
        writeTsv(*ctx.out, table);
    mark("output");
    return kExitOk;
}

} // namespace cli
