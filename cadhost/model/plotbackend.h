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
    virtual bool plot(const Document& doc, const cadcmd::PlotJob& job, QString* message) = 0;
};

} // namespace cad
