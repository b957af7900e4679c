#pragma once

// A drawing's plot area as one vector PDF page.

#include "pagesetup.h"
#include "placement.h"
#include "plotcost.h"
#include "plotstyletable.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class QIODevice;

namespace dxf {
struct Geometry;
}

namespace cadplot {

class FontResolver;

struct PlotInput
{
    const dxf::Geometry* geometry = nullptr; // null: an empty page
    double limMin[2]{0, 0};
    double limMax[2]{420, 297};
    std::function<QString(int entity, int attribute)> attributeText;
    const FontResolver* fonts = nullptr; // text styles to fonts; null: defaultFontResolver()
    cadcmd::PageSetup setup;
    QPageSize paper;
    QMarginsF margins;                      // unprintable edges, portrait, mm
    const PlotStyleTable* styles = nullptr; // none: colours as drawn
    QString title;                          // the PDF's title
    // Set from another thread to stop the plot ("cancelled").
    const std::atomic<bool>* cancel = nullptr;
    PlotCaps caps;
    // -1: model space within limMin/limMax; else an index into the
    // geometry's layouts, plotted within the layout's own limits.
    int layout = -1;
};

// The plot area: limits, or the extents of what is drawn (the limits when
// nothing is); nullopt with the reason when measuring was cancelled or
// passed a cap.
std::optional<QRectF> plotArea(const PlotInput& input, QString* error);

// The box of what is drawn, in drawing units, as a plot of the extents
// measures it; an empty box when nothing is drawn; nullopt with the reason
// when the drawing is past the caps or measuring was cancelled.
std::optional<QRectF> drawnExtents(const PlotInput& input, QString* error);

// The page as writePdf draws it, as a PNG image of at most maxSize pixels
// (the paper's proportions kept, white paper); false with the reason when it
// cannot be drawn, as writePdf refuses.
bool writePng(const PlotInput& input, const QSize& maxSize, QByteArray* png, QString* error);

// Writes the page; false with the reason when it cannot. A drawing past the
// caps or with blocks that insert themselves is refused before anything is
// drawn or written to out; a cancelled plot stops within a few thousand
// primitives. Either way out may then hold an unfinished page: write to a
// buffer and keep it only on success. Safe to run off the main thread.
bool writePdf(const PlotInput& input, QIODevice* out, QString* error);

} // namespace cadplot
