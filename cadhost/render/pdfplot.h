#pragma once

// A drawing's plot area as one vector PDF page.

#include "pagesetup.h"
#include "placement.h"
#include "plotstyletable.h"

#include <QString>
#include <functional>

class QIODevice;

namespace dxf {
struct Geometry;
}

namespace cadplot {

struct PlotInput
{
    const dxf::Geometry* geometry = nullptr; // null: an empty page
    double limMin[2]{0, 0};
    double limMax[2]{420, 297};
    std::function<QString(int entity, int attribute)> attributeText;
    cadcmd::PageSetup setup;
    QPageSize paper;
    QMarginsF margins;                      // unprintable edges, portrait, mm
    const PlotStyleTable* styles = nullptr; // none: colours as drawn
    QString title;                          // the PDF's title
};

// The plot area: limits, or the extents of what is drawn (the limits when nothing is).
QRectF plotArea(const PlotInput& input);

// Writes the page; false with the reason when it cannot.
bool writePdf(const PlotInput& input, QIODevice* out, QString* error);

// A family that can show Japanese text, or empty when none is installed.
QString cjkFontFamily();

} // namespace cadplot
