// `tarnwick plot`: acquires like `list`, takes the plot choices as the window
// would, then runs the batch plot over the chosen rows.

#include "commands.h"
#include "config/programfiles.h"
#include "config/settings.h"
#include "config/textfile.h"
#include "table.h"
#include "drawings/drawinglist.h"
#include "plotting/plotrun.h"
#include "plotting/setpdf.h"
#include "plotting/sheetfolder.h"

#include "config/safefile.h"
#include "config/writeguard.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace cli {

namespace {

// "1,3-5" → {1, 3, 4, 5}; row positions of `tarnwick list`, 1-based.
QList<int> parseRows(const QString& text, int rowCount)
{
    QList<int> rows;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        bool okA = false, okB = true;
        const int a = ends[0].toInt(&okA);
        const int b = ends.size() == 2 ? ends[1].toInt(&okB) : a;
        if (ends.size() > 2 || !okA || !okB || a < 1 || b < a)
            throw UsageError{QStringLiteral("--rows には 1,3-5 のように行の番号を指定します ('%1' ではなく)").arg(part)};
        if (b > rowCount)
            throw UsageError{QStringLiteral("--rows: 行は %1 行です").arg(rowCount)};
        for (int r = a; r <= b; ++r)
            rows << r;
    }
    return rows;
}

// Selects the entry with this text; a name the list lacks is an error,
// before anything is sent, so that a dry run checks the names too.
void choose(ChoiceList& list, const QString& text, const QString& what, const QString& listing)
{
    const int index = int(list.items().indexOf(text));
    if (index < 0)
        throw CommandError{QStringLiteral("tarnwick: %1 \"%2\" はありません (%3 で一覧を表示)").arg(what, text, listing)};
    list.select(index);
}

const QString kChoicesListing = QStringLiteral("tarnwick choices");

// The host's own PDF device, which a set PDF is plotted through.
const QString kPdfDevice = QStringLiteral("PDF");
// The outcome of each drawing a --dry-run would plot (machine-readable, as "done" is).
const QString kWouldPlot = QStringLiteral("would plot");


// Picks the printer and lists its papers, as a pick in the window does;
// PaperQueryError (no papers listed) when the printer cannot be asked.
void choosePrinter(Session& session, const QString& name)
{
    PlotChoices& choices = session.plotChoices();
    choose(choices.printers, name, QStringLiteral("プリンター"), kChoicesListing);
    WithHostDevices all = choicePrinters(session.printers(), choices);
    ListPaperNames(all, choices.printers.selected(), choices.papers);
    choices.papers.select(firstA4(choices.papers));
}

// Where the papers of the chosen printer are listed.
QString paperListing(const PlotChoices& choices)
{
    if (!choices.printers.hasSelection())
        return kChoicesListing;
    return QStringLiteral("tarnwick choices --printer \"%1\"").arg(choices.printers.selectedText());
}

// The choices a plot used are the next run's defaults, as the window keeps
// them at exit.
void rememberChoices(Session& session, QTextStream& err)
{
    tarnwick::TarnwickSettings& settings = session.settings();
    settings.LastPrinter = session.plotChoices().LastPrinter;
    settings.LastCtbStb = session.plotChoices().LastCtbStb;
    try {
        tarnwick::writeSettings(tarnwick::settingsFilePath(session.programPath()), settings);
    } catch (const tarnwick::ConfigFileError& e) {
        err << QStringLiteral("tarnwick: 印刷の選択を保存できませんでした: %1").arg(e.message()) << Qt::endl;
    }
}

// The targets a run writes, checked before anything is plotted: a set PDF
// or a preview that would replace a drawing (or block on a pipe) ends the
// command with nothing plotted.
void checkTargets(const QString& setPdf, const QString& previews, const GridModel& grid, const QStringList& open)
{
    const auto check = [&open](const QString& path) {
        try {
            writeguard::require(path, {open, {}});
        } catch (const safefile::WriteError& e) {
            throw CommandError{QStringLiteral("tarnwick: %1 には書きません: %2 (何も印刷していません)").arg(path, e.japaneseReason())};
        }
    };
    if (!setPdf.isEmpty())
        check(setPdf);
    if (!previews.isEmpty())
        for (int r = 1; r < grid.rows(); ++r)
            if (isTicked(grid, r))
                check(previewFile(previews, grid.cell(kNoCol, r), grid.cell(kFileNameCol, r)));
}

} // namespace

int runChoices(const Invocation& inv)
{
    const Context& ctx = inv.context;
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    // A failure to prepare the lists is said already: what was listed
    // before it is printed, and the command fails.
    const bool prepared = session.acquire(Session::PlotChoicesNeeded::Yes);
    PlotChoices& choices = session.plotChoices();
    if (prepared && choices.printers.items().isEmpty() && choices.styles.items().isEmpty())
        throw CommandError{QStringLiteral("tarnwick: 一覧にするものがありません: プリンターも印刷スタイルもありません")};
    if (inv.options.isSet(QStringLiteral("printer"))) {
        const QString name = inv.options.value(QStringLiteral("printer"));
        try {
            choosePrinter(session, name);
        } catch (const PaperQueryError& e) {
            throw CommandError{QStringLiteral("tarnwick: %1 の用紙を取得できません: %2").arg(name, e.message())};
        }
    }
    // What plot would take: the printer, its papers and the plot style tables,
    // each with a mark on the one chosen now.
    Table t;
    t.header = {QStringLiteral("kind"), QStringLiteral("name"), QStringLiteral("chosen")};
    const auto add = [&t](const char* kind, const ChoiceList& list) {
        for (int i = 0; i < int(list.items().size()); ++i)
            t.rows << QStringList{QLatin1String(kind), list.items()[i],
                                  i == list.selected() ? QStringLiteral("*") : QString()};
    };
    add("printer", choices.printers);
    add("paper", choices.papers);
    add("style", choices.styles);
    if (!prepared) {
        if (!t.rows.isEmpty())
            writeTsv(*ctx.out, t);
        return kExitFailure;
    }
    writeTsv(*ctx.out, t);
    return kExitOk;
}

int runPlot(const Invocation& inv)
{
    const QCommandLineParser& o = inv.options;
    if (o.isSet(QStringLiteral("rows")) && o.isSet(QStringLiteral("all")))
        throw UsageError{QStringLiteral("--rows と --all は同時に指定できません")};
    const QString setPdf = o.value(QStringLiteral("pdf"));
    if (o.isSet(QStringLiteral("pdf"))) {
        if (setPdf.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--pdf には書き出すファイルを指定します")};
        if (o.isSet(QStringLiteral("vba")))
            throw UsageError{QStringLiteral("--pdf は PLOT コマンドでファイルに印刷します。--vba の印刷オブジェクトではできません")};
        if (o.isSet(QStringLiteral("printer")) && o.value(QStringLiteral("printer")) != kPdfDevice)
            throw UsageError{QStringLiteral("--pdf はホストの PDF デバイスで印刷します ('%1' ではなく)")
                                 .arg(o.value(QStringLiteral("printer")))};
    }
    const QString previews = o.value(QStringLiteral("preview"));
    QSize previewSize(1024, 1024);
    if (o.isSet(QStringLiteral("preview"))) {
        if (!o.isSet(QStringLiteral("dry-run")))
            throw UsageError{QStringLiteral("--preview は --dry-run と一緒に指定します (印刷するはずの図を描きます)")};
        if (previews.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--preview には画像を書き出すフォルダーを指定します")};
    }
    if (o.isSet(QStringLiteral("preview-size"))) {
        const QStringList wh = o.value(QStringLiteral("preview-size")).split(QLatin1Char('x'));
        bool okW = false, okH = false;
        const int width = wh.value(0).toInt(&okW), height = wh.value(1).toInt(&okH);
        if (wh.size() != 2 || !okW || !okH || width < 16 || height < 16 || width > 8192 || height > 8192)
            throw UsageError{QStringLiteral("--preview-size には 幅x高さ をピクセルで指定します (それぞれ 16 から 8192)")};
        previewSize = QSize(width, height);
    }
    const QString layout = o.value(QStringLiteral("layout"));
    if (o.isSet(QStringLiteral("layout"))) {
        // The name is one answer of the PLOT command: a line break would answer the prompts after it.
        if (layout.trimmed().isEmpty() || layout.contains(u'\r') || layout.contains(u'\n'))
            throw UsageError{QStringLiteral("--layout には 1 行のレイアウト名を指定します")};
        if (o.isSet(QStringLiteral("vba")))
            throw UsageError{QStringLiteral("--layout は PLOT コマンドに答える名前です。--vba の印刷オブジェクトはモデル空間を印刷します")};
    }
    const Context& ctx = inv.context;
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    session.acquire(Session::PlotChoicesNeeded::Yes);
    session.checkLimits(); // the report warns on drawings whose limits leave some of them out
    GridModel& grid = session.drawingList();
    PlotChoices& choices = session.plotChoices();
    if (o.isSet(QStringLiteral("printer")) || o.isSet(QStringLiteral("pdf"))) {
        try {
            choosePrinter(session, o.isSet(QStringLiteral("pdf")) ? kPdfDevice : o.value(QStringLiteral("printer")));
        } catch (const PaperQueryError&) {
            choices.papers.clear(); // as in the window: no paper chosen
        }
    }
    if (o.isSet(QStringLiteral("paper")))
        choose(choices.papers, o.value(QStringLiteral("paper")), QStringLiteral("用紙"), paperListing(choices));
    if (o.isSet(QStringLiteral("style")))
        choose(choices.styles, o.value(QStringLiteral("style")), QStringLiteral("印刷スタイル"), kChoicesListing);
    if (o.isSet(QStringLiteral("rows"))) {
        const QList<int> rows = parseRows(o.value(QStringLiteral("rows")), grid.rows() - 1);
        for (int r = 1; r < grid.rows(); ++r)
            grid.setFlag(kFileNameCol, r, rows.contains(r));
    }
    if (!choices.printers.hasSelection())
        throw CommandError{QStringLiteral("tarnwick: プリンターが選ばれていません (--printer NAME)")};
    if (!choices.styles.hasSelection())
        throw CommandError{QStringLiteral("tarnwick: 印刷設定が選ばれていません (--style NAME)")};

    bool runFlag = false;
    ProgressState progress;
    PlotRunWindow w;
    w.drawingList = &grid;
    w.choices = &choices;
    w.progress = &progress;
    w.runFlag = &runFlag;
    w.acquiredFolder = session.folder();
    w.lispFolder = tarnwick::programFolder(ctx.programPath);
    const tarnwick::TarnwickSettings settings = session.settings();
    w.runOnPlotFile = [settings] { return settings.FileName; };
    w.runOnPlotCommand = [settings] { return settings.Command; };
    const bool vba = o.isSet(QStringLiteral("vba"));
    w.useVba = [vba] { return vba; };
    w.setButtons = [](bool, bool) {};
    w.tickedCount = [&grid] { return tickedCount(grid); };
    PlotRunOptions options;
    options.dryRun = o.isSet(QStringLiteral("dry-run"));
    options.layout = layout;
    if (o.isSet(QStringLiteral("preview"))) {
        if (!QDir().mkpath(previews))
            throw CommandError{QStringLiteral("tarnwick: フォルダー %1 を作れません").arg(previews)};
        options.previewFolder = previews;
        options.previewSize = previewSize;
    }
    if (o.isSet(QStringLiteral("pdf")) || o.isSet(QStringLiteral("preview"))) {
        options.openDrawings = session.openDrawings();
        checkTargets(o.isSet(QStringLiteral("pdf")) ? setPdf : QString(), options.previewFolder, grid,
                     options.openDrawings);
    }
    // Each sheet of a set PDF is plotted to a file of its own, merged at the
    // end; the folder goes when the run ends or is stopped.
    std::optional<SheetFolder> sheets;
    std::optional<SetPdfPlaces> places;
    if (o.isSet(QStringLiteral("pdf"))) {
        sheets.emplace();
        if (!sheets->valid())
            throw CommandError{QStringLiteral("tarnwick: 一時フォルダーを作れません: %1").arg(sheets->errorString())};
        const QString folder = sheets->path();
        options.outputFile = [folder](int row) { return setPdfSheetFile(folder, row); };
        places.emplace(folder, QFileInfo(setPdf).fileName());
        options.outputPlace = [&places](int row, const QString& where) { return places->placeOf(row, where); };
    }
    // Each drawing's line is out as soon as it ends, so an interrupted run
    // still shows what was done.
    QTextStream& out = *ctx.out;
    const bool dryRun = options.dryRun;
    options.onEntry = [&out, dryRun](const RunReportEntry& e) {
        QString text = RunReport::entryText(e);
        // A dry run sent nothing: its drawings would be plotted, not done.
        if (dryRun && e.outcome == RunOutcome::Done)
            text = e.drawing + QStringLiteral("\t") + kWouldPlot
                   + text.mid(e.drawing.size() + 1 + RunReport::outcomeName(e.outcome).size());
        out << text;
        out.flush();
    };
    const RunReport report = Button2Click(session.connector(), session.dialogs(), w, options);
    // Choices the host plotted with are kept; ones it refused are not.
    if (!options.dryRun && report.count(RunOutcome::Done) > 0)
        rememberChoices(session, *ctx.err);

    *ctx.out << report.summary(options.dryRun ? QStringLiteral("印刷予定") : QStringLiteral("印刷")) << '\n';
    ctx.out->flush();
    bool setFailed = false;
    if (o.isSet(QStringLiteral("pdf")) && !options.dryRun) {
        // The sheets the host wrote, in list order; failed ones are left out.
        const QList<SetPdfSheet> set = plottedSheets(report, session.drawingList(), session.infoGrid(), sheets->path());
        // A set with sheets missing is no set: it goes beside the one asked
        // for, which stays as it was.
        const bool partial = !report.allDone();
        const QString target = partial ? partialSetPdfFile(setPdf) : setPdf;
        setFailed = partial; // the file asked for was not written
        if (set.isEmpty()) {
            *ctx.err << QStringLiteral("tarnwick: 印刷された図面がないので %1 は書きません").arg(setPdf) << Qt::endl;
            setFailed = true;
        } else {
            // The drawings open now; when the host no longer answers, those open at the start.
            QStringList open = options.openDrawings;
            try {
                open = session.openDrawings();
            } catch (const CommandError&) {
            }
            try {
                const int pages = writeSetPdf(set, target, open);
                if (partial)
                    *ctx.err << QStringLiteral("tarnwick: 印刷できなかった図面があるので %1 は書かず、印刷できた %2 枚 (%3 ページ) を %4 に書きました")
                                    .arg(setPdf)
                                    .arg(set.size())
                                    .arg(pages)
                                    .arg(target)
                             << Qt::endl;
                *ctx.out << QStringLiteral("PDF: %1 (%2 ページ%3)").arg(target).arg(pages).arg(partial ? QStringLiteral(", 一部") : QString()) << '\n';
                ctx.out->flush();
            } catch (const SetPdfError& e) {
                *ctx.err << QStringLiteral("tarnwick: PDF を書けませんでした: %1").arg(e.message()) << Qt::endl;
                setFailed = true;
            }
        }
    }
    if (!options.dryRun && !report.entries().isEmpty()) {
        const QString path = RunReport::stateFilePath(QStringLiteral("plot-runs.tsv"));
        QString why;
        if (!report.appendTsv(path, &why))
            *ctx.err << QStringLiteral("tarnwick: %1 に記録できませんでした: %2").arg(path, why) << Qt::endl;
    }
    return report.anyNotDone() || setFailed ? kExitFailure : kExitOk;
}

} // namespace cli
