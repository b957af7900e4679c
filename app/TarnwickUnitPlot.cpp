// The window's plotting handlers: the printer, paper and plot style lists and
// the batch plot run, over the logic in plotting/.

#include "TarnwickUnit.h"

#include "config/programfiles.h"
#include "config/safefile.h"
#include "config/writeguard.h"
#include "drawinglist.h"
#include "drawings/opendrawings.h"
#include "model/dialogs.h"
#include "plotting/plotrun.h"
#include "plotting/printers.h"
#include "plotting/setpdf.h"
#include "plotting/sheetfolder.h"
#include "progressbar.h"
#include "runstatusline.h"
#include "stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {

// Brings a combo box in line with its list and refills it just when the texts differ, so an
// unchanged list keeps its entries in place.
void showChoices(QComboBox& box, const ChoiceList& list)
{
    // Listeners to the box's change signals must not take this update for a pick; the blocker
    // restores the earlier state when the function ends.
    const QSignalBlocker block(box);
    // The sizes are compared first. The loop runs when they are equal, so index i is valid in both
    // the box and the list.
    if (box.count() != list.items().size() || [&] {
            for (int i = 0; i < box.count(); ++i)
                if (box.itemText(i) != list.items()[i])
                    return true;
            return false;
        }()) {
        box.clear();
        box.addItems(list.items());
    }
    // Set after the refill, because adding entries to an empty box makes Qt select the first one.
    // An index of -1 leaves nothing selected.
    box.setCurrentIndex(list.selected());
}

} // namespace

IPrinters& TForm5::printers()
{
    static NoPrinters none;
    return m_services.printers ? *m_services.printers : none;
}

void TForm5::showPlotChoices()
{
    showChoices(*ComboBox1, Plot.printers);
    showChoices(*ComboBox3, Plot.papers);
    showChoices(*ComboBox2, Plot.styles);
}

void TForm5::PreparePlotChoices(const std::shared_ptr<host::IAcadDocument>& doc)
{
    struct Show
    {
        // Runs on a normal return and also while an exception unwinds. For that reason
        // showPlotChoices must not throw here: a second exception during unwinding ends the
        // program.
        TForm5* form;
        ~Show() { form->showPlotChoices(); } // also what a failure left
    } show{this};
    ::PreparePlotChoices(doc, Plot, printers());
}

void TForm5::ComboBox1Change()
{
    ::ComboBox1Change(*m_services.host, *m_services.dialogs, Plot, printers());
    // The call before works on Plot as a whole, so all three boxes are refreshed and not just the
    // one that was used.
    showPlotChoices();
}

void TForm5::ComboBox2Change()
{
    ::ComboBox2Change(Plot);
}

namespace {

// The host's own PDF device: a set PDF is plotted through it.
const QString kPdfDevice = QStringLiteral("PDF");
const QString kSetPdfCaption = QStringLiteral("1 つの PDF にまとめる");

} // namespace

void TForm5::Button2ContextMenu(const QPoint& where)
{
    QMenu menu(Button2);
    QAction* set = menu.addAction(kSetPdfCaption + QStringLiteral("…"));
    set->setEnabled(Button2->isEnabled() && Plot.printers.selectedText() == kPdfDevice);
    // exec waits until the menu closes and returns nullptr when nothing was picked, which differs
    // from set. A disabled entry cannot be picked.
    if (menu.exec(Button2->mapToGlobal(where)) == set)
        Button2SetPdf();
}

// Plots the ticked drawings to single files in a folder of their own and joins them afterwards.
// Name, target and folder are checked first, so a refusal comes before any plotting.
void TForm5::Button2SetPdf()
{
    // Tested again here because this slot can also be called without the menu.
    if (Plot.printers.selectedText() != kPdfDevice)
        return;
    const QString path = m_services.dialogs->askSaveFile(
        kSetPdfCaption, QDir(m_acquiredFolder.isEmpty() ? QDir::homePath() : m_acquiredFolder).filePath(QStringLiteral("plot.pdf")),
        QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // Cleared after the save dialog, so cancelling it leaves the earlier report on the line.
    StatusLine->clear();
    // The file is checked before anything is plotted: a drawing, a link to
    // one or a pipe is refused with nothing sent to the host.
    QStringList open;
    // When no host is attached the list stays empty and the target is checked without it. When the
    // host fails to answer, the open drawings are unknown and the run is refused.
    try {
        if (const host::Attachment attached = m_services.host->attach(); attached.app)
            open = openDrawingFiles(*attached.app);
        writeguard::require(path, {open, {}});
    } catch (const host::HostError& e) {
        m_services.dialogs->showMessage(QStringLiteral("開いている図面を確かめられないため印刷しません: ") + e.message());
        return;
    } catch (const safefile::WriteError& e) {
        m_services.dialogs->showMessage(QStringLiteral("%1 には書きません: %2").arg(path, e.japaneseReason()));
        return;
    }
    // Must live until writeSetPdf has read the sheets, so it belongs to the whole method and not
    // to the run alone.
    SheetFolder sheets;
    if (!sheets.valid()) {
        const QString line = QStringLiteral("一時フォルダーを作れません: ") + sheets.errorString();
        StatusLine->showReport(line, line + u'\n');
        return;
    }
    PlotRunOptions options;
    const QString folder = sheets.path();
    options.outputFile = [folder](int row) { return setPdfSheetFile(folder, row); };
    SetPdfPlaces places(folder, QFileInfo(path).fileName());
    // places is captured by reference, which holds because runPlot has finished with options
    // before places goes out of scope.
    options.outputPlace = [&places](int row, const QString& where) { return places.placeOf(row, where); };
    const RunReport report = runPlot(options);
    // Nothing was run, and runPlot has already shown its notice if there was one, so the line is
    // left alone.
    if (report.entries().isEmpty())
        return;
    QString line;
    const QList<SetPdfSheet> set = plottedSheets(report, StringGrid1->gridModel(), StringGrid2->gridModel(), folder);
    // A set with sheets missing goes beside the one asked for, which stays as it was.
    const bool partial = !report.allDone();
    // With five drawings of which one failed, allDone is false: the four others go to the name
    // from partialSetPdfFile, and path is not written.
    const QString target = partial ? partialSetPdfFile(path) : path;
    if (set.isEmpty()) {
        line = QStringLiteral("印刷された図面がないので %1 は書きません").arg(path);
    } else {
        try {
            const int pages = writeSetPdf(set, target, open);
            line = partial ? QStringLiteral("印刷できなかった図面があるので %1 は書かず、印刷できた %2 枚 (%3 ページ) を %4 に書きました")
                                 .arg(path)
                                 .arg(set.size())
                                 .arg(pages)
                                 .arg(target)
                           : QStringLiteral("PDF: %1 (%2 ページ)").arg(path).arg(pages);
        } catch (const SetPdfError& e) {
            // A failed merge changes this line alone; the summary of the plotted drawings is still
            // reported below.
            line = QStringLiteral("PDF を書けませんでした: ") + e.message();
        }
    }
    // runPlot has already put its report on the status line. Its full text is read back and
    // extended, since showing the new line alone would drop the per-drawing details.
    StatusLine->showReport(report.summary(QStringLiteral("印刷")) + QStringLiteral("; ") + line,
                           StatusLine->fullText() + line + u'\n');
}

void TForm5::Button2Click()
{
    runPlot({});
}

// Shared by the plain run, which passes empty options, and the set PDF. It returns after the run
// has ended, so w may point to local objects.
RunReport TForm5::runPlot(const PlotRunOptions& options)
{
    // No outcome of an earlier action stays up while this one runs.
    StatusLine->clear();
    ProgressBarView progress(*ProgressBar1);
    PlotRunWindow w;
    w.drawingList = &StringGrid1->gridModel();
    w.choices = &Plot;
    w.progress = &progress;
    // The same flag is used by the title-block run and given to the stop handler.
    w.runFlag = &RunFlag;
    w.acquiredFolder = m_acquiredFolder;
    w.lispFolder = tarnwick::programFolder(m_services.programPath);
    // This and the next two are read when the run asks for them, not copied at the start.
    w.runOnPlotFile = [this] { return Edit7->text(); };
    w.runOnPlotCommand = [this] { return Edit8->text(); };
    w.useVba = [this] { return CheckBox1->isChecked(); };
    w.setButtons = [this](bool printing, bool stopping) {
        Button2->setEnabled(printing);
        Button4->setEnabled(stopping);
    };
    w.tickedCount = [this] { return tickedCount(StringGrid1->gridModel()); };
    const RunReport report = ::Button2Click(*m_services.host, *m_services.dialogs, w, options);
    // The run was given Plot through a pointer, so the boxes are brought in line with it
    // afterwards.
    showPlotChoices();
    // A run with entries is shown and recorded in the file; one with just a notice is shown but
    // not recorded; with neither, the line stays clear.
    if (!report.entries().isEmpty())
        showRunReport(report, QStringLiteral("印刷"), QStringLiteral("plot-runs.tsv"));
    else if (!report.notice().isEmpty())
        StatusLine->showReport(report.notice(), report.notice() + u'\n');
    return report;
}

void TForm5::Button4Click()
{
    ::Button4Click(RunFlag, *m_services.dialogs);
}

void TForm5::showRunReport(const RunReport& report, const QString& verb, const QString& recordFile)
{
    QString text = report.readableText();
    const QString path = RunReport::stateFilePath(recordFile);
    // A record that cannot be written does not hide the outcome of the run: the reason is added to
    // the details and the summary is shown as usual.
    if (QString why; !report.appendTsv(path, &why))
        text += QStringLiteral("\n(%1 に記録できませんでした: %2)\n").arg(path, why);
    StatusLine->showReport(report.summary(verb), text);
}
