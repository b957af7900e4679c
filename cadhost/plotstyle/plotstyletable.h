#pragma once

// Colour-dependent plot style tables (.ctb): per drawing colour (ACI 1..255)
// the plotted colour, its screening and lineweight.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace cadplot {

struct PlotStyle
{
    std::optional<QColor> color; // none: the object's own colour
    int screen = 100;            // percent of the colour's intensity, 100 = full
    double lineweightMm = 0;     // 0: the object's own lineweight
};

struct PlotStyleTable
{
    QString description;
    std::array<PlotStyle, 256> styles; // by ACI; element 0 is unused

    // Everything black, full intensity, object lineweights.
    static PlotStyleTable monochrome();
    // Colours as drawn.
    static PlotStyleTable asDrawn();

    // The colour to plot for an entity whose resolved ACI is aci (0 for a
    // true colour) and whose own colour is drawn.
    QColor plotColor(int aci, const QColor& drawn) const;
    // Lineweight in mm for the ACI, or own when the table leaves it to the object.
    double lineweightMm(int aci, double own) const;
};

// The text inside a .ctb file, or an error naming what is wrong.
struct CtbText
{
    QByteArray text;
    QString error; // empty when text is valid
};
CtbText unpackCtb(const QByteArray& file);

// Reads the unpacked text. Unknown keys are ignored; a missing entry keeps
// the object's colour and lineweight.
PlotStyleTable parseCtbText(const QByteArray& text);

// Both steps; error set when the bytes are no .ctb file.
std::optional<PlotStyleTable> readCtb(const QByteArray& file, QString* error);

} // namespace cadplot
