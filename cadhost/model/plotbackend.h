#pragma once

// Where the host's plots go: the devices and papers it offers, the plot
// style tables it knows, and the plot itself.

#include "cadhost/commands/pagesetup.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

#include <optional>

namespace cad {

struct Document;

// The box of what a drawing draws, in drawing units.
struct DrawnExtents
{
    bool empty = true; // nothing is drawn
    double min[2]{0, 0};
    double max[2]{0, 0};
};

class PlotBackend
{
public:
    virtual ~PlotBackend() = default;
    virtual QStringList devices() = 0;
    virtual QStringList papers(const QString& device) = 0;
    virtual QStringList styleTables() = 0;
    // Reads the printers and their papers again.
    virtual void refresh() = 0;
    // True when the job was handed over; message says where it went or why not.
    // cadhost calls it on a worker thread, with a copy of the drawing, on
    // an instance of its own.
    virtual bool plot(const Document& doc, const cadcmd::PlotJob& job, QString* message) = 0;
    // What the drawing draws, as a plot of its extents would measure it;
    // nullopt with the reason when it cannot be measured (past the plot's
    // caps, say). Runs on the thread that serves the host's calls.
    virtual std::optional<DrawnExtents> extents(const Document& doc, QString* error)
    {
        (void)doc;
        *error = QStringLiteral("this host cannot measure drawings");
        return std::nullopt;
    }
    // The page a plot with this setup would give, as a PNG of at most
    // maxSize pixels; nullopt with the reason when it cannot be drawn.
    // layout: a paper space layout by name (PLOT's layout answer); empty: model space.
    virtual std::optional<QByteArray> preview(const Document& doc, const cadcmd::PageSetup& setup, const QSize& maxSize,
                                              QString* error, const QString& layout = QString())
    {
        (void)doc;
        (void)setup;
        (void)maxSize;
        (void)layout;
        *error = QStringLiteral("this host cannot draw previews");
        return std::nullopt;
    }
    // The paper of a plot whose configuration names none; empty for an
    // unknown device.
    virtual QString defaultPaper(const QString& device)
    {
        const QStringList names = papers(device);
        return names.isEmpty() ? QString() : names.first();
    }
};

} // namespace cad
