#pragma once

// A drawing's plot area as one vector PDF page.

#include "pagesetup.h"
#include "pageclip.h"
#include "placement.h"
#include "plotcost.h"
#include "plotstyletable.h"

#include <QString>
#include <atomic>
#include <functional>
#include <map>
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
// measures it (every entity alike: each finite number counts, however
// large); an empty box when nothing is drawn; nullopt with the reason when
// the drawing is past the caps or measuring was cancelled.
std::optional<Box> drawnExtents(const PlotInput& input, QString* error);

// What a page left out because its numbers cannot be drawn, by kind.
using LeftOut = std::map<QString, int>;

// The page as writePdf draws it, as a PNG image of at most maxSize pixels
// (the paper's proportions kept, white paper); false with the reason when it
// cannot be drawn, as writePdf refuses.
bool writePng(const PlotInput& input, const QSize& maxSize, QByteArray* png, QString* error,
              LeftOut* leftOut = nullptr);

// Writes the page; false with the reason when it cannot. A drawing past the
// caps or with blocks that insert themselves is refused before anything is
// drawn or written to out; a cancelled plot stops within a few thousand
// primitives. Either way out may then hold an unfinished page: write to a
// buffer and keep it only on success. Safe to run off the main thread.
// Every number on the page is one a PDF holds: what lies off the paper is
// cut away in doubles first, and what cannot be placed at all (a block
// scaled past reason, a viewport without a view) is left out and named in
// leftOut.
bool writePdf(const PlotInput& input, QIODevice* out, QString* error, LeftOut* leftOut = nullptr);

} // namespace cadplot
