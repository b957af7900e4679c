/*
 * Turns the host's command line into plotter options and readies a model for work.
 * applyHostOptions comes first, and its caller must stop on a non-empty text, as the plotter
 * options are then left untouched. equipModel builds the model's plotter from those options, and
 * openDrawings loads the files.
 */
#include "hostsetup.h"

#include "dxfload.h"
#include "dxfreader.h"
#include "dxfsave.h"
#include "fontresolver.h"
#include "hostplotter.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace cadhost {

HostOptions::HostOptions()
    : styles(QStringLiteral("plot-styles"),
             QStringLiteral("Offer the .ctb and .stb files of DIR as plot style tables (default: the built-in "
                            "monochrome.ctb and acad.ctb)."),
             QStringLiteral("DIR")),
      plotDir(QStringLiteral("plot-dir"),
              QStringLiteral("Also write every plot to DIR as <drawing>-<n>.pdf with a line in DIR/plots.tsv; the "
                             "device \"PDF\" then only writes there. Without it \"PDF\" writes beside the drawing as "
                             "<drawing>-<layout>.pdf (A-101-Model.pdf, A-101-Layout1.pdf), replacing only a PDF."),
              QStringLiteral("DIR")),
      fontMap(QStringLiteral("font-map"),
              QStringLiteral("Map the fonts text styles name to installed ones by the lines of FILE, \"NAME = FONT\" "
                             "(FONT a fontconfig pattern), over the built-in table (default: $XDG_CONFIG_HOME/"
                             "cadhost/fonts.map when it exists)."),
              QStringLiteral("FILE"))
{
}

QString applyHostOptions(const QCommandLineParser& parser, const HostOptions& options,
                         cadplot::PlotterOptions* plotter)
{
    // Folders not given are skipped and keep their defaults. QFileInfo::isDir() is false for a
    // plain file as well as for a missing path, so both are refused.
    for (const QCommandLineOption& folder : {options.styles, options.plotDir}) {
        if (parser.isSet(folder) && !QFileInfo(parser.value(folder)).isDir())
            return QStringLiteral("--%1: no folder %2").arg(folder.names().first(), parser.value(folder));
    }
    // locate() gives an empty path when no such file exists, and the test below then skips the
    // font map. A file named by the option is read without that search, so its failure is
    // reported.
    const QString fontMap = parser.isSet(options.fontMap)
        ? parser.value(options.fontMap)
        : QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("cadhost/fonts.map"));
    if (QString error; !fontMap.isEmpty() && !cadplot::setFontMapFile(fontMap, &error))
        return QStringLiteral("--font-map: %1").arg(error);
    *plotter = cadplot::PlotterOptions{parser.value(options.styles), parser.value(options.plotDir)};
    return {};
}

void equipModel(cad::HostModel& model, const cadplot::PlotterOptions& plotter)
{
    // Until this is set, the save hook answers that the host cannot save.
    model.saver = cad::saveDrawing;
    model.plotter = std::make_shared<cadplot::HostPlotter>(plotter);
}

int openDrawings(cad::HostModel& model, const QStringList& paths, const std::function<void(const QString&)>& complain)
{
    int failed = 0;
    for (const QString& path : paths) {
        // The try sits inside the loop so that one unreadable drawing costs no other: three paths
        // with one bad give one complaint and the result 1. Exceptions other than DxfError leave
        // the function.
        try {
            cad::openDxfDrawing(model, path);
        } catch (const DxfError& e) {
            complain(QStringLiteral("cannot open %1").arg(e.message()));
            ++failed;
        }
    }
    return failed;
}

} // namespace cadhost
