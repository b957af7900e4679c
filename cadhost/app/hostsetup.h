#pragma once

// What every front of the host (the D-Bus service on Linux, the command
// line of hooks on Windows) sets up alike: the plot style folder, the plot
// folder and the font map from the command line, the model's saver and
// plotter, and the drawings opened in order.

#include "cadhost/model/drawingmodel.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <memory>

namespace cadplot {
struct PlotterOptions;
}

namespace cadhost {

struct HostOptions
{
    HostOptions();
    QList<QCommandLineOption> all() const { return {styles, plotDir, fontMap}; }

    QCommandLineOption styles;
    QCommandLineOption plotDir;
    QCommandLineOption fontMap;
};

// Checks the folders named and reads the font map. An empty text, or what
// is wrong (the host then ends with exit code 2).
QString applyHostOptions(const QCommandLineParser& parser, const HostOptions& options,
                         cadplot::PlotterOptions* plotter);

// Gives the model its saver and a plotter of these options.
void equipModel(cad::HostModel& model, const cadplot::PlotterOptions& plotter);

// Opens each file in order (the last one opened is active); one that cannot
// be read is named through complain and the rest are opened. The number
// that could not be opened.
int openDrawings(cad::HostModel& model, const QStringList& paths, const std::function<void(const QString&)>& complain);

} // namespace cadhost
