// The window's plotting handlers: the printer, paper and plot style lists and
// the batch plot run, over the logic in plotting/.

#include "TarnwickUnit.h"

#include "config/programfiles.h"
#include "drawinglist.h"
#include "model/dialogs.h"
#include "plotting/plotrun.h"
#include "plotting/printers.h"
#include "progressbar.h"
#include "runstatusline.h"
#include "stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

void showChoices(QComboBox& box, const ChoiceList& list)
{
    const QSignalBlocker block(box);
    if (box.count() != list.items().size() || [&] {
            for (int i = 0; i < box.count(); ++i)
                if (box.itemText(i) != list.items()[i])
                    return true;
            return false;
        }()) {
        box.clear();
        box.addItems(list.items());
    }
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
        TForm5* form;
        ~Show() { form->showPlotChoices(); } // also what a failure left
    } show{this};
    ::PreparePlotChoices(doc, Plot, printers());
}

void TForm5::ComboBox1Change()
{
    ::ComboBox1Change(*m_services.host, *m_services.dialogs, Plot, printers());
    showPlotChoices();
}

void TForm5::ComboBox2Change()
{
    ::ComboBox2Change(Plot);
}

void TForm5::Button2Click()
{
    ProgressBarView progress(*ProgressBar1);
    PlotRunWindow w;
    w.drawingList = &StringGrid1->gridModel();
    w.choices = &Plot;
    w.progress = &progress;
    w.runFlag = &RunFlag;
    w.acquiredFolder = m_acquiredFolder;
    w.lispFolder = tarnwick::programFolder(m_services.programPath);
    w.runOnPlotFile = [this] { return Edit7->text(); };
    w.runOnPlotCommand = [this] { return Edit8->text(); };
    w.useVba = [this] { return CheckBox1->isChecked(); };
    w.setButtons = [this](bool printing, bool stopping) {
        Button2->setEnabled(printing);
        Button4->setEnabled(stopping);
    };
    w.tickedCount = [this] { return tickedCount(StringGrid1->gridModel()); };
    const RunReport report = ::Button2Click(*m_services.host, *m_services.dialogs, w);
    showPlotChoices();
    if (!report.entries().isEmpty())
        showRunReport(report, QStringLiteral("印刷"), QStringLiteral("plot-runs.tsv"));
    else if (!report.notice().isEmpty())
        StatusLine->showReport(report.notice(), report.notice() + u'\n');
}

void TForm5::Button4Click()
{
    ::Button4Click(RunFlag, *m_services.dialogs);
}

void TForm5::showRunReport(const RunReport& report, const QString& verb, const QString& recordFile)
{
    QString text = report.text();
    const QString path = RunReport::stateFilePath(recordFile);
    if (!report.appendTsv(path))
        text += QStringLiteral("\n(%1 に記録できませんでした)\n").arg(path);
    StatusLine->showReport(report.summary(verb), text);
}
