#pragma once

// cadhost's plots: rendered to PDF and sent to a CUPS printer, or written
// to a file; with a plot folder each plot is also kept there as a PDF with
// a line in plots.tsv, and the device "PDF" only writes there.

#include "plotstylelibrary.h"

#include "cadhost/model/plotbackend.h"

#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <optional>

namespace cadplot {

struct PlotterOptions
{
    QString styleFolder; // empty: the built-in tables
    QString plotFolder;  // empty: no copies, no "PDF" device
};

class HostPlotter : public cad::PlotBackend
{
public:
    explicit HostPlotter(PlotterOptions options);

    QStringList devices() override;
    QStringList papers(const QString& device) override;
    QStringList styleTables() override;
    void refresh() override;
    bool plot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message) override;

    static constexpr char16_t kPdfDevice[] = u"PDF";

private:
    struct Device
    {
        QString name;
        QList<QPageSize> papers;
        bool cups = true;
    };
    const QList<Device>& deviceList();
    const Device* device(const QString& name);
    bool render(const cad::Document& doc, const cadcmd::PageSetup& setup, const Device& device,
                const QPageSize& paper, QByteArray* pdf, QString* message);
    bool deliver(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf, QString* file,
                 QString* message);
    QString keepCopy(const cad::Document& doc, const QByteArray& pdf, QString* error);
    void record(const cad::Document& doc, const cadcmd::PageSetup& setup, const QString& outcome, const QString& file);

    PlotterOptions m_options;
    PlotStyleLibrary m_styles;
    std::optional<QList<Device>> m_devices; // read at first use and at each refresh
};

} // namespace cadplot
