#pragma once

// Where the host's plots go: the devices and papers it offers, the plot
// style tables it knows, and the plot itself.

#include "cadhost/commands/pagesetup.h"

#include <QStringList>

namespace cad {

struct Document;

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
    // The paper of a plot whose configuration names none; empty for an
    // unknown device.
    virtual QString defaultPaper(const QString& device)
    {
        const QStringList names = papers(device);
        return names.isEmpty() ? QString() : names.first();
    }
};

} // namespace cad
