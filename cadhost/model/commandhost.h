#pragma once

// The command line's view of one open drawing of the host.

#include "drawingmodel.h"
#include "cadhost/commands/commandline.h"

namespace cad {

class DocumentCommandHost : public cadcmd::CommandHost
{
public:
    DocumentCommandHost(HostModel& model, Document& doc) : m_model(model), m_doc(doc) {}

    QStringList devices() override;
    QStringList papers(const QString& device) override;
    QStringList styleTables() override;
    cadcmd::PageSetup pageSetup() override;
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

// Runs text on the drawing's command line; printed lines go to the model's
// command log with the drawing's name.
void runCommandText(HostModel& model, const std::shared_ptr<Document>& doc, const QString& text);

} // namespace cad
