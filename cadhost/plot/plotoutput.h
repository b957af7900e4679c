#pragma once

// The file a PLOT's answers name for its output. Only a new file or an
// existing regular file that holds no drawing may take a plot: a drawing
// (the one being plotted, another open one, any .dxf/.dwg/.bak), a device,
// a pipe, a folder, or a link to any of these is refused, so a mistyped
// answer cannot overwrite a drawing with a PDF or block the host on a pipe.

#include <QString>
#include <QStringList>
#include <optional>

namespace cadplot {

// True when the name ends in a drawing's extension (.dxf, .dwg, .dwt, .bak; any case).
bool hasDrawingExtension(const QString& path);

// The path to write the plot to (links resolved), or nullopt with the reason.
// path: absolute. drawings: the drawing being plotted and any other open
// drawing or file the plot must not replace; compared as files, so another
// name or a link to one of them is refused too.
std::optional<QString> checkOutputFile(const QString& path, const QStringList& drawings, QString* error);

} // namespace cadplot
