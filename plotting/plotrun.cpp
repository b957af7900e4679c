/*
 * Plots the ticked rows of the drawing list one by one through the attached host and records each
 * row's fate in a RunReport. Button2Click checks that the drawing at a row's number is still the
 * acquired one, sets up its plot configuration, then plots by PlotToDevice or by sending
 * plotAnswerText as command text. Most trouble with one drawing becomes its entry and the run goes
 * on; a HostError that reaches Button2Click's own handler ends the run. Button4Click clears the
 * run flag that the loop reads between drawings. previewRow draws a single row, with no report.
 */
#include "plotrun.h"

#include "config/safefile.h"
#include "config/writeguard.h"
#include "drawings/acquisition.h"
#include "drawings/drawinglist.h"
#include "drawings/gridnumbers.h"
#include "drawings/hostattach.h"
#include "model/dialogs.h"
#include "model/gridmodel.h"
#include "model/progress.h"
#include "plotchoices.h"
#include "plotoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using host::Variant;

namespace {

const QChar kCR(u'\r');

bool hasLineBreak(const QString& text)
{
    // Either character counts, although readable() below rewrites CR alone.
    return text.contains(kCR) || text.contains(QLatin1Char('\n'));
}

// Command texts as the report shows them: each CR as "\r".
QString readable(const QString& command)
{
    QString text = command;
    text.replace(kCR, QStringLiteral("\\r"));
    return text;
}

// A paper with "A4" in its name takes the "at A4" scale, any other the "at A3" one.
int scaleColumnFor(const QString& paper)
{
    return paper.contains(QStringLiteral("A4"), Qt::CaseSensitive) ? kAtA4Col : kAtA3Col;
}

double scaleFactor(const GridModel& grid, int row, int col)
{
    // The cell is read by the user's locale, so "2,5" is 2.5 under a German one. Text that is no
    // number throws, which ends the whole run in Button2Click but merely fills *why in previewRow.
    bool ok = false;
    const double value = QLocale().toDouble(grid.cell(col, row), &ok);
    if (!ok)
        throw host::HostError(QStringLiteral("縮尺 \"%1\" は数値ではありません").arg(grid.cell(col, row)));
    return value;
}

bool isPlotCommand(const QString& typed)
{
    // Prefix characters are dropped in whatever order they come, and case is ignored: " _-plot"
    // matches, "PLOTTER" does not.
    QString name = typed.trimmed();
    while (name.startsWith(u'_') || name.startsWith(u'-') || name.startsWith(u'.'))
        name.remove(0, 1);
    return name.compare(QLatin1String("PLOT"), Qt::CaseInsensitive) == 0;
}

// Why the commands of a text were not all carried out; empty when they were.
QString commandFailure(const host::CommandOutcome& outcome)
{
    // A command that was not done is told before one left waiting for input, since just one reason
    // is returned.
    if (const host::CommandResult* r = outcome.firstNotDone())
        return QStringLiteral("%1: %2").arg(r->command, r->message);
    if (!outcome.waiting.isEmpty())
        return QStringLiteral("%1 が入力を待ったまま終わりました").arg(outcome.waiting);
    return QString();
}

// Why the PLOT answer text did not plot; empty when the host says it did,
// and then *where says where the plot went, in the host's words.
QString plotFailure(const host::CommandOutcome& outcome, QString* where)
{
    if (const QString failure = commandFailure(outcome); !failure.isEmpty())
        return failure;
    // Having no failed command is not enough: PLOT itself must be among the results, so an outcome
    // with no results at all counts as not plotted. The message of the first PLOT found is the one
    // handed back.
    for (const host::CommandResult& r : outcome.results)
        if (isPlotCommand(r.command)) {
            *where = r.message;
            return QString();
        }
    return QStringLiteral("ホストが PLOT を実行しませんでした");
}

// A failure from here on ends the run; the caller records it.
struct RunState
{
    QString lispPath;
    QString lispNote; // why no load command is sent, if so
    QString printer;
    QString paper;
    // Kept outside the try block of Button2Click because its handler needs the count to list the
    // rows that were not reached.
    int rows = 0;
};

} // namespace

QString lispLoadCommand(const QString& lispPath)
{
    QString escaped = lispPath;
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash put
    // before a quote would itself be doubled and the quote would end the LISP string early.
    // C:\a.lsp becomes (load "C:\\a.lsp").
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("(load \"") + escaped + QStringLiteral("\")") + kCR;
}

namespace {

// The dry run's picture of a drawing, drawn by the host as it would plot.
void writePreview(host::IAcadDocument& doc, const PlotRunOptions& options, const QString& printer,
                  const QString& paper, const QString& style, double scale, const QString& number,
                  const QString& fileName, RunReportEntry& entry)
{
    // Both kinds of failure below end in the entry and not in the caller, so one picture that
    // cannot be drawn or written leaves the dry run going.
    const QString path = previewFile(options.previewFolder, number, fileName);
    try {
        const QByteArray png = doc.Preview(printer, paper, style, scale, options.previewSize.width(),
                                           options.previewSize.height(), options.layout);
        // The guard's result is the argument of writeFile, so the path is judged, against the open
        // drawings too, before a byte is written.
        safefile::writeFile(writeguard::require(path, {options.openDrawings, {}}), png);
        entry.detail = QStringLiteral("preview: ") + path;
        entry.file = path;
    } catch (const host::HostError& e) {
        entry.outcome = RunOutcome::Failed;
        entry.detail = QStringLiteral("プレビューを描けません: ") + e.message();
    } catch (const safefile::WriteError& e) {
        entry.outcome = RunOutcome::Failed;
        entry.detail = QStringLiteral("プレビューを書けません: ") + e.japaneseMessage();
    }
}

// Why a dry run would fail the drawing's plot for its layout; empty when the
// drawing has it, or when the host cannot list layouts (*note says so).
QString missingLayout(host::IAcadDocument& doc, const QString& layout, QString* note)
{
    try {
        // Layout names are compared without regard to case, so "layout1" finds "Layout1".
        const QStringList names = doc.Layouts();
        if (names.contains(layout, Qt::CaseInsensitive))
            return QString();
        return names.isEmpty() ? QStringLiteral("図面にはレイアウト \"%1\" がありません (レイアウトはありません)").arg(layout)
                               : QStringLiteral("図面にはレイアウト \"%1\" がありません (あるのは %2)")
                                     .arg(layout, names.join(QStringLiteral(", ")));
    } catch (const host::HostError& e) {
        *note = QStringLiteral("レイアウト \"%1\" があるかは確かめられません: %2").arg(layout, e.message());
        return QString();
    }
}

} // namespace

QString previewFile(const QString& folder, const QString& number, const QString& fileName)
{
    // Number 3 and "A-103.rev2.dwg" give "3-A-103.rev2.png": just the last suffix goes. The number
    // keeps apart drawings of the same name that come from different folders.
    return QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(number, QFileInfo(fileName).completeBaseName()));
}

QString plotAnswerText(const QString& printer, const QString& paper, const QString& scaleText,
                       const QString& plotStyle, const QString& layout, const QString& outputFile)
{
    // The answers are matched to the host's prompts by position alone, each ended by a CR, so
    // adding, dropping or moving one shifts all that follow. An empty layout is answered with
    // "model".
    QString text = QStringLiteral("PLOT\rY\r") + (layout.isEmpty() ? QStringLiteral("model") : layout) + kCR;
    for (const QString& answer : {printer, paper, QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("N"),
                                  QStringLiteral("L"), scaleText, QStringLiteral("C"), QStringLiteral("Y"), plotStyle,
                                  QStringLiteral("Y"), QStringLiteral("A")})
        text += answer + kCR;
    // The two branches differ in length: with a file the text ends Y, the path, N, Y; without one
    // it ends N, N, Y.
    if (!outputFile.isEmpty())
        text += QStringLiteral("Y") + kCR + outputFile + kCR;
    else
        text += QStringLiteral("N") + kCR;
    return text + QStringLiteral("N") + kCR + QStringLiteral("Y") + kCR;
}

QByteArray previewRow(host::IHostConnector& connector, const GridModel& list, const PlotChoices& choices,
                      const QString& acquiredFolder, int row, const QSize& size, QString* why)
{
    const host::Attachment attached = connector.attach();
    if (!attached.app) {
        *why = attached.cause;
        return {};
    }
    const QString printer = choices.printers.selectedText();
    // The same fallback as in Button2Click, so the preview takes its scale from the same column as
    // the plot would.
    const QString paper = choices.papers.hasSelection() ? choices.papers.selectedText() : QStringLiteral("A4");
    const QString style = choices.styles.selectedText();
    if (printer.isEmpty() || style.isEmpty()) {
        *why = QStringLiteral("プリンターと印刷設定を選んでください");
        return {};
    }
    qint32 number = 0;
    // Row 0 holds no drawing, hence the lower limit of 1. The row is checked before the cell is
    // read, and an unreadable number is told in the same words as a missing row.
    if (row < 1 || row >= list.rows() || !parseGridInt(list.cell(kNoCol, row), &number)) {
        *why = QStringLiteral("図面がありません");
        return {};
    }
    try {
        const auto docs = attached.app->Documents();
        // The list counts drawings from 1 and the host's collection from 0: number 3 is Item(2).
        // The number was noted at acquisition, so it is checked against the drawings open now.
        if (number < 1 || number > docs->Count()) {
            *why = QStringLiteral("取得後に図面が閉じられました");
            return {};
        }
        const auto doc = docs->Item(Variant(qint32(number - 1)));
        // A number within range does not prove it is the same drawing: closing one and opening
        // another moves the positions, so the file name is compared as well.
        if (!sameDrawing(doc, list.cell(kFileNameCol, row), acquiredFolder)) {
            *why = QStringLiteral("取得後に図面が開かれたか閉じられたため、位置 %1 の図面は別の図面です").arg(number);
            return {};
        }
        // The scale is read inside the try block so that a cell that is no number comes back as
        // *why.
        return doc->Preview(printer, paper, style, scaleFactor(list, row, scaleColumnFor(paper)), size.width(),
                            size.height());
    } catch (const host::HostError& e) {
        *why = e.message();
        return {};
    }
}

void Button4Click(bool& runFlag, IDialogs& dialogs)
{
    // Does not break off the drawing in hand: the loop reads the flag at the start of the next
    // ticked row.
    runFlag = false;
    dialogs.processMessages();
}

RunReport Button2Click(host::IHostConnector& connector, IDialogs& dialogs, const PlotRunWindow& w,
                       const PlotRunOptions& options)
{
    RunReport report(QStringLiteral("plot"));
    // Set before the first add, so the listener hears each entry, those added after a failure
    // included.
    report.setListener(options.onEntry);
    const auto app = attachOrTell(connector, dialogs, host::RefusalText::PlotRun);
    if (!app)
        return report;
    const GridModel& grid = *w.drawingList;
    PlotChoices& c = *w.choices;

    RunState s;
    const QString fileName = w.runOnPlotFile ? w.runOnPlotFile() : QString();
    // Joined without adding a separator, so one has to come with the folder or the name. A name
    // that leads to no existing file is passed over without a note.
    const QString joined = w.lispFolder + fileName;
    if (!fileName.isEmpty() && QFileInfo(joined).isFile()) {
        if (hasLineBreak(joined))
            s.lispNote = QStringLiteral("LISP ファイルのパスに改行があるため読み込みませんでした");
        else
            s.lispPath = joined;
    }

    // A refusal returns an empty report and leaves LastPrinter and LastCtbStb as they were,
    // because both are stored after this question.
    if (!dialogs.confirm(QStringLiteral("選択ファイルを印刷しますか？")))
        return report;
    c.LastPrinter = c.printers.selectedText();
    s.paper = c.papers.hasSelection() ? c.papers.selectedText() : QStringLiteral("A4");
    c.LastCtbStb = c.styles.selectedText();
    if (c.LastPrinter.isEmpty() || c.LastCtbStb.isEmpty()) {
        // Nothing to plot with: the user confirmed, so say what is missing.
        QStringList missing;
        if (c.LastPrinter.isEmpty())
            missing << QStringLiteral("プリンター");
        if (c.LastCtbStb.isEmpty())
            missing << QStringLiteral("印刷スタイル");
        report.setNotice(QStringLiteral("印刷しませんでした: %1が選ばれていません").arg(missing.join(QStringLiteral("と"))));
        return report;
    }

    s.printer = c.LastPrinter;
    bool& runFlag = *w.runFlag;
    runFlag = true;
    w.setButtons(false, true);
    // For the ends that skip the closing message: no open drawing, or a failure. It gives the
    // first button back only when a row is still ticked.
    auto backToIdle = [&] {
        runFlag = false;
        w.progress->setValue(0);
        w.setButtons(w.tickedCount() > 0, false);
    };
    const int scaleCol = scaleColumnFor(s.paper);

    QString current;   // the drawing of the row being plotted, for the report
    int failedRow = 0; // its row
    // If the host fails before the first row, current is still empty and failedRow is 0, so the
    // handler records a single entry under "-" and no row as NotAttempted.
    try {
        // Remembered because each plotted row makes its own drawing the active one; the end of the
        // run goes back to this one.
        const auto start = app->ActiveDocument();
        const auto docs = app->Documents();
        if (docs->Count() <= 0) {
            backToIdle();
            return report;
        }
        s.rows = grid.rows();
        // Row 0 is not plotted, so a grid of 5 rows makes 4 steps.
        w.progress->setMaximum(s.rows - 1);
        w.progress->setValue(0);

        for (int row = 1; row < s.rows; ++row) {
            w.progress->step();
            // Lets a click on the stop button reach Button4Click. It has to come before the run
            // flag is read below, or the stop would take effect one drawing late.
            dialogs.processMessages();
            current = grid.cell(kFileNameCol, row);
            failedRow = row;
            RunReportEntry entry{current, QString(), RunOutcome::Done, QString()};
            // Tested before the run flag, so an unticked row is reported as Unticked even after a
            // stop.
            if (!isTicked(grid, row)) {
                entry.outcome = RunOutcome::Unticked;
                report.add(entry);
                continue;
            }
            // Goes on through the rows instead of leaving the loop, so that each ticked row after
            // the stop gets its own Stopped entry.
            if (!runFlag) {
                entry.outcome = RunOutcome::Stopped;
                report.add(entry);
                continue;
            }
            // PlotToDevice cannot write a file: a run to files answers PLOT.
            const bool vba = !options.outputFile && w.useVba();
            // Applies to the PLOT text alone, since PlotToDevice is handed its device name as a
            // value. The rest of the run goes on.
            if (!vba && (hasLineBreak(s.printer) || hasLineBreak(s.paper) || hasLineBreak(c.LastCtbStb))) {
                // The answers are sent as they stand: a line break would
                // split them and answer prompts they were not meant for.
                entry.outcome = RunOutcome::Skipped;
                entry.detail = QStringLiteral("プリンター・用紙・印刷設定の名前に改行があるため印刷しません");
                report.add(entry);
                continue;
            }
            qint32 number = 0;
            // Unlike a drawing that has changed place, a number that cannot be read ends the run:
            // the throw goes to the handler at the bottom.
            if (!parseGridInt(grid.cell(kNoCol, row), &number))
                throw host::HostError(QStringLiteral("No. \"%1\" は整数ではありません").arg(grid.cell(kNoCol, row)));
            const auto doc = docs->Item(Variant(qint32(number - 1)));
            // Checked before anything is sent or set, so a drawing that took over the position is
            // neither altered nor plotted.
            if (!sameDrawing(doc, current, w.acquiredFolder)) {
                entry.outcome = RunOutcome::Skipped;
                entry.detail = QStringLiteral("取得後に図面が開かれたか閉じられたため、位置 %1 の図面は別の図面です")
                                   .arg(number);
                report.add(entry);
                continue;
            }
            // For 50, the answer text below says "1:50.000" and the configuration gets
            // SetCustomScale(1.0, 50).
            const double scale = scaleFactor(grid, row, scaleCol);
            QStringList sent;
            if (!s.lispPath.isEmpty())
                sent << lispLoadCommand(s.lispPath);
            const QString command = w.runOnPlotCommand ? w.runOnPlotCommand() : QString();
            if (!command.isEmpty())
                sent << command + kCR;
            // Stays empty unless the run writes to files, and plotAnswerText then answers N where
            // it would name the file.
            const QString file = options.outputFile ? options.outputFile(row) : QString();
            // The host reads the scale as a number: "." whatever the user's locale.
            const QString plotText = plotAnswerText(s.printer, s.paper, QStringLiteral("1:") + QString::number(scale, 'f', 3),
                                                    c.LastCtbStb, options.layout, file);
            entry.detail = s.lispNote;

            if (!options.dryRun) {
                // The drawing is made active before its configuration is set and before any
                // command text is sent to it.
                app->setActiveDocument(doc);
                const auto config = firstPlotConfiguration(doc);
                if (!config)
                    throw host::HostError(QStringLiteral("印刷構成がありません"));
                config->RefreshPlotDeviceInfo();
                // The device comes before the paper, because paper names belong to a device;
                // askHostDevices lists them in the same order.
                config->setConfigName(c.printers.selectedText());
                config->setCanonicalMediaName(c.papers.selectedText());
                config->setStyleSheet(c.styles.selectedText());
                config->setPlotType(1);
                config->setCenterPlot(true);
                // Turned off so that the custom scale on the next line is the one that counts.
                config->setUseStandardScale(false);
                config->SetCustomScale(1.0, scale);
                doc->Regen(1);
                // The run-on-plot file and command are the user's additions:
                // when the host does not carry them out, the plot still goes
                // ahead and the drawing's line says so.
                QStringList warnings;
                // At this point the list holds just the load command and the user's command. The
                // plot's own line is appended further down, so it is not sent twice.
                for (const QString& text : sent)
                    if (const QString failure = commandFailure(doc->SendCommand(text)); !failure.isEmpty())
                        warnings << QStringLiteral("%1 は実行されませんでした: %2").arg(readable(text), failure);
                QString failure;
                QString where; // the host's words on where the plot went
                if (vba) {
                    // Read back from the configuration, so PlotToDevice gets the name the host
                    // holds.
                    const QString name = config->ConfigName();
                    const auto plot = doc->Plot();
                    const Variant result = plot->PlotToDevice(Variant(name));
                    sent << QStringLiteral("PlotToDevice(%1)").arg(name);
                    // Only a Bool that is true counts as plotted. An empty result or one of
                    // another kind is a failure, and the kind is tested first so that toBool is
                    // asked of a Bool alone.
                    const bool plotted = result.kind() == Variant::Kind::Bool && result.toBool();
                    const QString outcome = plotToDeviceOutcome(*plot);
                    if (plotted)
                        where = outcome;
                    else
                        failure = QStringLiteral("PlotToDevice(%1) で印刷されませんでした").arg(name)
                                  + (outcome.isEmpty() ? QString() : QStringLiteral(": ") + outcome);
                } else {
                    failure = plotFailure(doc->SendCommand(plotText), &where);
                    // Listed even when the plot failed, so that the report shows what the host was
                    // given.
                    sent << plotText;
                }
                if (failure.isEmpty()) {
                    // Must read the host's words before outputPlace below may put others in their
                    // place. With a file given, the path is already known and is stored after this
                    // block.
                    if (file.isEmpty())
                        entry.file = plottedFile(where);
                    if (options.outputPlace)
                        where = options.outputPlace(row, where);
                    if (!where.isEmpty())
                        warnings.prepend(where);
                }
                if (!failure.isEmpty()) {
                    entry.outcome = RunOutcome::Failed;
                    warnings.prepend(failure);
                }
                // Prepended last so that it stands first. The detail reads: the LISP note, then
                // the failure or the plot's place, then the warnings about the added commands,
                // parted by "; ".
                if (!entry.detail.isEmpty())
                    warnings.prepend(entry.detail);
                entry.detail = warnings.join(QStringLiteral("; "));
            } else {
                // A dry run lists what would be sent but sends nothing, and leaves the
                // configuration and the active drawing alone.
                sent << (vba ? QStringLiteral("PlotToDevice(%1)").arg(c.printers.selectedText()) : plotText);
                QString note;
                // The layout is checked only when one was named. A missing one fails the row,
                // while a host that cannot list layouts just adds a note.
                if (const QString missing = options.layout.isEmpty() ? QString() : missingLayout(*doc, options.layout, &note);
                    !missing.isEmpty()) {
                    entry.outcome = RunOutcome::Failed;
                    entry.detail = missing;
                } else if (!note.isEmpty()) {
                    entry.detail = entry.detail.isEmpty() ? note : entry.detail + QStringLiteral("; ") + note;
                }
                // No picture for a row that already failed on its layout.
                if (entry.outcome == RunOutcome::Done && !options.previewFolder.isEmpty())
                    writePreview(*doc, options, s.printer, s.paper, c.LastCtbStb, scale, grid.cell(kNoCol, row),
                                 current, entry);
            }
            // Left out of a dry run, where the field may hold the preview's path and the plot file
            // was not written.
            if (!file.isEmpty() && entry.outcome == RunOutcome::Done && !options.dryRun)
                entry.file = file;
            // The plot takes the limits as they are; the line says what they leave out.
            if (const QString limits = grid.warning(kLimWCol, row); !limits.isEmpty())
                entry.detail += (entry.detail.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("警告: ") + limits;
            for (QString& text : sent)
                text = readable(text);
            // One sent text per line; the CRs inside each were turned into a visible "\r" just
            // above, so they do not break the line.
            entry.sent = sent.join(QLatin1Char('\n'));
            report.add(entry);
        }
        // With both reset, a failure in the closing steps, such as activating the first drawing,
        // is recorded under "-" and not blamed on the last row.
        current.clear();
        failedRow = 0;

        w.progress->setValue(0);
        // The closing message keeps its words; what did not get done is
        // counted on a second line.
        QString closing = runFlag ? QStringLiteral("印刷が終了しました．") : QStringLiteral("印刷を中止しました．");
        if (options.dryRun) // nothing went to the host: say so, not that it printed
            closing = QStringLiteral("印刷はしていません (確認のみ)．");
        if (!report.allDone())
            closing += u'\n' + report.summary(QStringLiteral("印刷"));
        // Told only when the caller did not choose the files itself. The dry run has to be
        // excluded by name, because its previews are Done entries with a file and would yield a
        // folder too.
        if (const QString folder = outputFolder(report); !folder.isEmpty() && !options.dryRun && !options.outputFile)
            closing += u'\n' + QStringLiteral("出力先: %1").arg(QDir::toNativeSeparators(folder));
        dialogs.showMessage(closing);
        w.setButtons(true, false);
        // A dry run did not change the active drawing, so there is nothing to go back to.
        if (!options.dryRun)
            start->Activate();
    } catch (const host::HostError& e) {
        // Ends the run without a message box; the report tells the user, and
        // the window goes back to idle.
        report.add({current.isEmpty() ? QStringLiteral("-") : current, QString(), RunOutcome::Failed, e.message()});
        // The ticked rows after it were never tried.
        for (int row = failedRow + 1; failedRow > 0 && row < s.rows; ++row)
            if (isTicked(grid, row))
                report.add({grid.cell(kFileNameCol, row), QString(), RunOutcome::NotAttempted,
                            QStringLiteral("前の図面で実行が終了したため")});
        backToIdle();
    }
    // Reached after a failure as well: the caller learns of it from the entries, not from an
    // exception.
    return report;
}
