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
                        "name, Lim W, Lim H, at A3, at A4, SHEET, PAGE, one column per definition, the folder,\n"
                        "then \"limits\": ok, outside (some of what the drawing draws lies outside its limits, by\n"
                        "more than 1 mm on paper at its \"at A3\" scale, so a plot leaves it out), empty or unknown,\n"
                        "and \"extents\": xmin,ymin,xmax,ymax of what is drawn. Numbers use \".\" in any locale.\n"
                        "TSV is UTF-8 with one header line; fields holding a TAB, a quote or a line break are\n"
                        "quoted as spreadsheet programs read them."),
         {{QStringLiteral("format"), QStringLiteral("tsv|json"), QStringLiteral("Output format (default tsv).")}},
         {},
         runList},
        {QStringLiteral("plot"),
         QStringLiteral("plot [--printer NAME] [--paper NAME] [--style NAME] [--rows LIST | --all] [--layout NAME]\n"
                        "     [--pdf FILE.pdf] [--vba] [--dry-run [--preview FOLDER [--preview-size WxH]]]"),
         QStringLiteral("Acquire, then plot the chosen drawings as the window's 印刷 does, and print the report."),
         QStringLiteral("Acquires as `list` does, takes the printer, paper and plot style table as the window would\n"
                        "(the stored LastPrinter and LastCtbStb, the first paper with \"A4\") unless options give them,\n"
                        "and plots every listed drawing, or the rows of --rows (positions in `tarnwick list` order),\n"
                        "in that order. The run-on-plot file and command come from the settings file. Prints what was\n"
                        "sent for each drawing and the outcome, appends it to $XDG_STATE_HOME/tarnwick/plot-runs.tsv,\n"
                        "and exits with 1 when any drawing failed."),
         {{QStringLiteral("printer"), QStringLiteral("NAME"), QStringLiteral("Printer (device) to plot on.")},
          {QStringLiteral("paper"), QStringLiteral("NAME"), QStringLiteral("Paper name; \"A4\" in it takes the \"at A4\" scale.")},
          {QStringLiteral("style"), QStringLiteral("NAME"), QStringLiteral("Plot style table.")},
          {QStringLiteral("rows"), QStringLiteral("LIST"), QStringLiteral("Rows to plot, e.g. 1,3-5 (default: all).")},
          {QStringLiteral("all"), QString(), QStringLiteral("Plot every listed drawing (the default).")},
          {QStringLiteral("pdf"), QStringLiteral("FILE.pdf"),
           QStringLiteral("Plot through the host's PDF device into one PDF, a page and a bookmark per drawing;\n"
                          "with drawings that failed, the rest go to FILE.partial.pdf. A drawing, a link to\n"
                          "one or anything but a new or regular file is refused before anything is plotted.")},
          {QStringLiteral("preview"), QStringLiteral("FOLDER"),
           QStringLiteral("With --dry-run: the host draws each drawing as it would plot it (the --layout too),\n"
                          "one PNG each, into FOLDER; a picture's name that is or leads to a drawing is refused.")},
          {QStringLiteral("preview-size"), QStringLiteral("WxH"),
           QStringLiteral("The previews' largest size in pixels (default 1024x1024).")},
          {QStringLiteral("layout"), QStringLiteral("NAME"),
           QStringLiteral("Plot this paper space layout of each drawing instead of model space.")},
          {QStringLiteral("vba"), QString(), QStringLiteral("Plot through the host's plot object instead of PLOT.")},
          {QStringLiteral("dry-run"), QString(),
           QStringLiteral("Print the command texts it would send; send none. Each drawing's outcome\n"
                          "is then \"would plot\" where a plot says \"done\".")}},
         {},
         runPlot},
        {QStringLiteral("choices"), QStringLiteral("choices [--printer NAME]"),
         QStringLiteral("List the printers, papers and plot style tables that plot can take."),
         QStringLiteral("Acquires as plot does and prints, as TSV, one line per printer, per paper of the chosen\n"
                        "printer (or of --printer NAME) and per plot style table, with \"*\" on the ones plot would\n"
                        "take now: the stored LastPrinter and LastCtbStb, the first paper with \"A4\". The host's own\n"
                        "devices (its PDF device) are printers too. When the lists cannot be made (no printer at\n"
                        "all, say) it says why and exits with 1."),
         {{QStringLiteral("printer"), QStringLiteral("NAME"), QStringLiteral("List the papers of this printer.")}},
         {},
         runChoices},
        {QStringLiteral("export"), QStringLiteral("export FILE.tsv"),
         QStringLiteral("Acquire and write the information grid to a TSV file for a spreadsheet."),
         QStringLiteral("Acquires as 取得 does and writes the information grid (図面情報) to FILE.tsv (\"-\": standard\n"
                        "output): a header line, then No., file name, one column per definition and the folder.\n"
                        "UTF-8 without BOM, LF line ends; fields holding a TAB, a quote or a line break are quoted.\n"
                        "Written to a file, it says on standard error how many drawings it wrote and where.\n"
                        "A FILE.tsv that is or leads to a drawing (by name, content, or as an open one) is refused."),
         {},
         {QStringLiteral("FILE.tsv")},
         runExport},
        {QStringLiteral("update"), QStringLiteral("update FILE.tsv [--dry-run] [--save]"),
         QStringLiteral("Write title-block values from a TSV file into the open drawings."),
         QStringLiteral("Acquires, puts the file's values into the information grid rows with the same file name\n"
                        "and folder (columns by their header, as export writes them), then writes back as 更新\n"
                        "does: only values that differ from what the drawings hold. Prints one line per drawing\n"
                        "and each value written (TAG: old → new); rows of the file without a listed drawing and\n"
                        "unknown columns are reported on standard error (open drawings the list does not hold,\n"
                        "and the file does not name, are left out). The file may be UTF-8 with or without\n"
                        "BOM, UTF-16 with BOM or CP932, with CR LF or LF line ends and quoted fields.\n"
                        "The run is logged to $XDG_STATE_HOME/tarnwick/update-runs.tsv."),
         {{QStringLiteral("dry-run"), QString(),
           QStringLiteral("Print what would change (outcome \"would change\"); write nothing.")},
          {QStringLiteral("save"), QString(), QStringLiteral("Then save each drawing that changed, in the host.")}},
         {QStringLiteral("FILE.tsv")},
         runUpdate},
    };
    return all;
}

int runList(const Invocation& inv)
{
    const QString format = inv.options.isSet(QStringLiteral("format")) ? inv.options.value(QStringLiteral("format"))
                                                                        : QStringLiteral("tsv");
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw UsageError{QStringLiteral("--format には tsv か json を指定します ('%1' ではなく)").arg(format)};
    const Context& ctx = inv.context;
    auto mark = [&ctx](const char* phase) {
        if (ctx.mark)
            ctx.mark(phase);
    };
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    mark("settings");
    session.acquire();
    mark("acquisition");
    session.checkLimits();
    mark("limits");
    const Table table = drawingTable(session);
    if (format == QLatin1String("json"))
        writeJson(*ctx.out, table);
    else
        writeTsv(*ctx.out, table);
    mark("output");
    return kExitOk;
}

} // namespace cli
