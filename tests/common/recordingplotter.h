#pragma once

// Plot devices for an in-process host in tests: the printers a fake printer
// list offers with their papers (or devices of its own), and the model's
// plot style tables. Every
// plot is recorded and succeeds, unless the test says it fails.

#include "cadhost/model/drawingmodel.h"
#include "cadhost/model/plotbackend.h"
#include "fakeprinters.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <optional>

class RecordingPlotter : public cad::PlotBackend
{
public:
    // model: the host model this plotter belongs to (it holds the plotter).
    RecordingPlotter(const FakePrinters& printers, const cad::HostModel& model) : m_printers(printers), m_model(model) {}

    QStringList devices() override { return ownDevices ? *ownDevices : m_printers.names; }
    QStringList papers(const QString& device) override
    {
        return ownPapers.contains(device) ? ownPapers.value(device) : m_printers.papers.value(device);
    }
    QStringList styleTables() override { return m_model.plotStyleTables; }
    void refresh() override {}
    bool plot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message) override
    {
        if (failWith) {
            *message = *failWith;
            return false;
        }
        plotted << doc.name;
        jobs << job;
        *message = writesBeside.contains(job.setup.device)
                       ? QStringLiteral("written to %1%2-Model.pdf").arg(doc.prefix, QFileInfo(doc.name).completeBaseName())
                       : QStringLiteral("%1 on %2").arg(doc.name, job.setup.device);
        return true;
    }

    // What a drawing draws, by drawing name; others cannot be measured.
    std::optional<cad::DrawnExtents> extents(const cad::Document& doc, QString* error) override
    {
        if (const auto it = drawn.constFind(doc.name); it != drawn.cend())
            return *it;
        return PlotBackend::extents(doc, error);
    }

    // A blank picture of the size asked for; the sizes are kept.
    std::optional<QByteArray> preview(const cad::Document& doc, const cadcmd::PageSetup& setup, const QSize& maxSize,
                                      QString* error, const QString& layout = QString()) override
    {
        (void)doc;
        (void)setup;
        (void)layout;
        previewSizes << maxSize;
        QImage picture(maxSize, QImage::Format_RGB32);
        if (picture.isNull()) {
            *error = QStringLiteral("no picture of %1 x %2").arg(maxSize.width()).arg(maxSize.height());
            return std::nullopt;
        }
        picture.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }

    QStringList plotted;            // drawing names, in plot order
    QList<QSize> previewSizes;      // the previews asked for, in order
    QMap<QString, cad::DrawnExtents> drawn;
    QList<cadcmd::PlotJob> jobs;
    std::optional<QString> failWith; // every plot fails with this reason
    // Devices that write beside the drawing, as the host's words say it
    // ("written to /p/A-Model.pdf"); the others' plots go to no file.
    QStringList writesBeside;
    // Devices of the host's own, instead of the fake printers' (say "PDF",
    // which no printer list has); papers of ownPapers, else the printers'.
    std::optional<QStringList> ownDevices;
    QMap<QString, QStringList> ownPapers;

private:
    const FakePrinters& m_printers;
    const cad::HostModel& m_model;
};
