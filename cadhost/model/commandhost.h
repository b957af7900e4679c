#pragma once

// The command line's view of one open drawing of the host.

#include "drawingmodel.h"
#include "cadhost/commands/commandline.h"
#include "host/automation.h"

#include <QSize>

#include <optional>

namespace cad {

class DocumentCommandHost : public cadcmd::CommandHost
{
public:
    DocumentCommandHost(HostModel& model, Document& doc) : m_model(model), m_doc(doc) {}

    QStringList devices() override;
    QStringList papers(const QString& device) override;
    QStringList styleTables() override;
    cadcmd::PageSetup pageSetup() override;
    QStringList layouts() override;
    void savePageSetup(const cadcmd::PageSetup& setup) override;
    bool plot(const cadcmd::PlotJob& job, QString* message) override;
    bool loadLisp(const QString& path, QString* message) override;
    bool save(QString* message) override;

private:
    HostModel& m_model;
    Document& m_doc;
};

// A plot configuration as the settings of a plot; device, when not empty,
// stands for the configuration's own.
cadcmd::PageSetup pageSetupOf(const PlotConfiguration& config, const QString& device = {});

// The drawing's paper space layouts in tab order, from its plot geometry
// (made now if it is not yet); empty for a drawing without a file. Throws
// HostError when the geometry cannot be made.
QStringList layoutNames(const Document& doc);

// Whether GetVariable(name) measures the drawing (EXTMIN, EXTMAX), which
// builds its geometry and walks all of it.
bool measuresDrawing(const QString& name);
// EXTMIN (min) or EXTMAX as CAD programs give them: the box of what is
// drawn, measured by plotter; a drawing that draws nothing has its minimum
// at 1e20 and its maximum at -1e20. HostError when it cannot be measured.
// Any thread, with a plotter of its own.
host::Variant measuredExtent(PlotBackend& plotter, const Document& doc, bool min);

// Document.Preview's page: a plot with the batch plot's answers, of the
// limits at 1:scale. HostError for a scale it cannot draw.
cadcmd::PageSetup previewSetup(const QString& device, const QString& paper, const QString& styleTable,
                               double scale);
// The preview as PNG bytes of at most size pixels; HostError with the
// reason. Any thread, with a plotter of its own.
// layout: a paper space layout by name; empty: model space.
QByteArray drawPreview(PlotBackend& plotter, const Document& doc, const cadcmd::PageSetup& setup, const QSize& size,
                       const QString& layout = QString());

// The drawing's command line, made at its first use.
cadcmd::CommandLine& commandLineOf(Document& doc);

// Where the drawing's command line prints: the model's command log, each
// line with the drawing's name.
cadcmd::Print commandPrinter(HostModel& model, const Document& doc);

host::CommandOutcome outcomeOf(const cadcmd::Fed& fed);

// Runs text on the drawing's command line to its end, plots and saves done
// at once.
host::CommandOutcome runCommandText(HostModel& model, const std::shared_ptr<Document>& doc, const QString& text);

// Plot.PlotToDevice's plot: configuration 0 on device (the configuration's
// own when empty), on the device's default paper when the configuration
// names none. nullopt, with the reason, when there is nothing to plot.
std::optional<cadcmd::PlotJob> plotToDeviceJob(HostModel& model, const Document& doc, const QString& device,
                                               QString* why);
// The command log's line for a PlotToDevice; the message is kept as the
// drawing's plotToDeviceOutcome.
void logPlotToDevice(HostModel& model, Document& doc, bool ok, const QString& message);

} // namespace cad
