#pragma once

// Where a run's plots went, from the host's words on each plot.

#include "host/automation.h"
#include "model/runreport.h"

#include <QString>

// The file a plot was written to when the host's words say so ("written to
// FILE", perhaps followed by "; not drawn: …"); empty for any other outcome
// (a printer's job, a host that does not say).
QString plottedFile(const QString& hostWords);

// The host's words on the drawing's last PlotToDevice; empty when the host
// cannot tell (only this edition's host answers).
QString plotToDeviceOutcome(host::IAcadPlot& plot);

// The one folder every plotted drawing of the report went to; empty when
// none was written to a file, or when some went elsewhere (another folder,
// a printer).
QString outputFolder(const RunReport& report);
