#pragma once

// How a drawing is plotted: what the PLOT command asks and what a plot
// configuration holds.

#include <QString>
#include <QStringList>

#include <atomic>

namespace cadcmd {

struct PageSetup
{
    QString device;
    QString paper;
    bool inches = false; // paper units of the scale and offset
    bool landscape = true;
    bool upsideDown = false;
    bool extents = false; // plot area: false = limits
    bool fit = true;
    double paperUnits = 1;   // scale: this many paper units ...
    double drawingUnits = 1; // ... for this many drawing units
    bool centered = true;
    double offset[2]{0, 0}; // paper units, when not centred
    bool useStyles = true;
    QString styleTable; // empty: none
    bool lineweights = true;
};

struct PlotJob
{
    PageSetup setup;
    QString outputFile; // empty: to the device
    // Set from another thread to stop a plot under way (the host is quitting);
    // the plot then ends as failed, having sent and written nothing.
    const std::atomic<bool>* cancel = nullptr;
    QString layout; // a paper space layout by name; empty: model space
    // Every open drawing's file, set by the host: a plot to a file must
    // replace none of them.
    QStringList openDrawings;
};

} // namespace cadcmd
