#pragma once

// Faults a test asks cadhost for with --fault, to see how a client meets a
// host that misbehaves. DRAWING is the file name of an open drawing (DWGNAME),
// HANDLE an entity's handle in it.

#include "cadhost/model/drawingmodel.h"

#include <QString>

namespace cadhost {

// The --fault forms, one per line, for --help.
QString faultForms();

// Faults of the program rather than of the model.
struct Faults
{
    QString holdWork;       // plots and saves wait until this file exists
    QString holdAfterWork;  // and after their work, until it exists or the host quits
    QString holdPlots;      // plots and saves (not measures or previews) wait until this file exists
    qint64 answerLimit = 0; // answers larger than this are refused; 0: the bus's own bound
    bool deafPlots = false; // and a held plot does not hear the host quit
};

// Applies one --fault; false with the reason when it names nothing.
// Program faults go to faults (ignored when null: an in-process model runs
// its work within the call).
bool applyFault(cad::HostModel& model, const QString& spec, QString* error, Faults* faults = nullptr);

} // namespace cadhost
