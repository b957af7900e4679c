/*
 * Draws a PlotInput as a one-page PDF or as a PNG preview, and reports the area or box it would
 * cover. Both writers begin with placePage, which runs the cancel check, the cost count, the
 * choice of area and the placement in that order; they then scale the resulting
 * drawing-to-millimetre transform to their device and hand it to DrawingPainter. Failures come
 * back as false or nullopt with the reason written to error, which must not be null.
 */
#include "pdfplot.h"

#include "drawingpainter.h"
#include "dxfgeometry.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace cadplot {
namespace {

constexpr int kResolution = 1200; // PDF device units per inch

PaintOptions optionsFor(const PlotInput& input, double devicePerMm)
{
    PaintOptions o;
    o.styles = input.setup.useStyles ? input.styles : nullptr;
    o.lineweights = input.setup.lineweights;
    o.devicePerMm = devicePerMm;
    o.fonts = input.fonts;
    o.attributeText = input.attributeText;
    o.cancel = input.cancel;
    o.caps = input.caps;
    o.layout = input.layout;
    return o;
}

// Half the widest line the plot may draw, in mm: an upper bound from the
// items', layers' and table's lineweights, so one pass over the items.
double strokeAllowanceMm(const PlotInput& input)
{
    if (!input.geometry || !input.setup.lineweights)
        return 0;
    constexpr double kDefaultMm = 0.25; // what "default" plots as
    double widest = kDefaultMm;
    // Lineweights here are hundredths of a millimetre, so 70 counts as 0.7 mm and gives an
    // allowance of 0.35. Negative values never win against the 0.25 start.
    for (const dxf::Layer& layer : input.geometry->layers)
        widest = std::max(widest, layer.lineweight / 100.0);
    for (const dxf::Item& item : input.geometry->items)
        widest = std::max(widest, item.lineweight / 100.0);
    if (const PlotStyleTable* styles = input.setup.useStyles ? input.styles : nullptr) {
        for (const PlotStyle& style : styles->styles)
            widest = std::max(widest, style.lineweightMm);
    }
    return widest / 2;
}

bool cancelled(const PlotInput& input, QString* error)
{
    // error is touched only when the plot is cancelled; without a flag it cannot be.
    if (!input.cancel || !input.cancel->load())
        return false;
    *error = QStringLiteral("cancelled");
    return true;
}

} // namespace

std::optional<QRectF> plotArea(const PlotInput& input, QString* error)
{
    QRectF limits(QPointF(input.limMin[0], input.limMin[1]), QPointF(input.limMax[0], input.limMax[1]));
    if (input.geometry && input.layout >= 0 && size_t(input.layout) < input.geometry->layouts.size()) {
        const dxf::Layout& l = input.geometry->layouts[size_t(input.layout)];
        limits = QRectF(QPointF(l.limMin[0], l.limMin[1]), QPointF(l.limMax[0], l.limMax[1]));
    }
    if (!input.setup.extents || !input.geometry)
        return limits.normalized();
    const std::optional<Box> extents = DrawingPainter(*input.geometry, optionsFor(input, 1)).extents(error);
    if (!extents)
        return std::nullopt;
    const QRectF box = extents->rect();
    // Falls back to the limits when the box has no width or no height, or when its size overflows:
    // -1e308 to 1e308 is 2e308 wide, which a double holds as infinity.
    return box.isEmpty() || !std::isfinite(box.width()) || !std::isfinite(box.height()) ? limits.normalized() : box;
}

std::optional<Box> drawnExtents(const PlotInput& input, QString* error)
{
    if (!input.geometry)
        return Box();
    if (cancelled(input, error))
        return std::nullopt;
    std::optional<Box> box;
    // Counted first, so that extents only runs on a drawing within the caps; placePage does the
    // same before it calls plotArea.
    if (measurePlot(*input.geometry, input.caps, error, input.layout))
        box = DrawingPainter(*input.geometry, optionsFor(input, 1)).extents(error);
    // Measuring is not plotting: the caps' words say what could not be done.
    static const QString plotting = QStringLiteral("the drawing is too complex to plot: ");
    // Only the opening words are swapped and the detail after them is kept; the "cancelled"
    // message does not match and passes through.
    if (!box && error->startsWith(plotting))
        *error = QStringLiteral("too complex to measure: ") + error->mid(plotting.size());
    return box;
}

namespace {

// What a page needs before anything is drawn: the plot not cancelled, the
// drawing within the caps (a cheap count: a drawing that multiplies past
// them is refused in milliseconds instead of after drawing what it can),
// and where its area lands on the paper.
std::optional<Placement> placePage(const PlotInput& input, QString* error)
{
    if (cancelled(input, error))
        return std::nullopt;
    if (input.geometry && !measurePlot(*input.geometry, input.caps, error, input.layout))
        return std::nullopt;
    const std::optional<QRectF> area = plotArea(input, error);
    if (!area)
        return std::nullopt;
    Placement place = placeArea(input.setup, input.paper, input.margins, *area, strokeAllowanceMm(input));
    // HUGE_VAL sets no upper limit on the stretch, so this refuses only transforms that are not
    // finite or that flatten the plane.
    if (!usableTransform(place.worldToMm, HUGE_VAL)) {
        *error = QStringLiteral("the plot area (%1, %2)\u2013(%3, %4) at this scale cannot be placed on the paper")
                     .arg(area->left(), 0, 'g', 6).arg(area->top(), 0, 'g', 6).arg(area->right(), 0, 'g', 6)
                     .arg(area->bottom(), 0, 'g', 6);
        return std::nullopt;
    }
    return place;
}

} // namespace

bool writePng(const PlotInput& input, const QSize& maxSize, QByteArray* png, QString* error, LeftOut* leftOut)
{
    const std::optional<Placement> placed = placePage(input, error);
    if (!placed)
        return false;
    const Placement& place = *placed;
    // An empty page is refused here too, since its sides are divisors below.
    if (maxSize.width() < 1 || maxSize.height() < 1 || maxSize.width() > 8192 || maxSize.height() > 8192
        || place.pageMm.isEmpty()) {
        *error = QStringLiteral("a preview is 1 to 8192 pixels wide and high");
        return false;
    }
    // The smaller ratio fits both sides: a 297 by 210 mm page within 800 by 800 gives about 2.69
    // pixels per mm and an image of 800 by 566.
    const double pixelsPerMm = std::min(maxSize.width() / place.pageMm.width(), maxSize.height() / place.pageMm.height());
    QImage image(std::max(1, int(std::lround(place.pageMm.width() * pixelsPerMm))),
                 std::max(1, int(std::lround(place.pageMm.height() * pixelsPerMm))), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (input.geometry) {
        // The painter's scope ends before the image is encoded, so it has let go of the pixels by
        // then.
        QPainter painter(&image);
        PaintOptions options = optionsFor(input, pixelsPerMm);
        options.minStrokeWidth = 1;
        DrawingPainter drawing(*input.geometry, options);
        // Qt applies the left factor first: drawing units to millimetres, then millimetres to
        // pixels.
        if (!drawing.paint(painter, place.worldToMm * QTransform::fromScale(pixelsPerMm, pixelsPerMm), error))
            return false;
        if (leftOut)
            *leftOut = drawing.leftOut();
    }
    QBuffer buffer(png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        *error = QStringLiteral("the preview could not be encoded");
        return false;
    }
    // A cancel that arrives during encoding still counts as failure, although png has been filled
    // by then.
    return !cancelled(input, error);
}

bool writePdf(const PlotInput& input, QIODevice* out, QString* error, LeftOut* leftOut)
{
    const std::optional<Placement> placed = placePage(input, error);
    if (!placed)
        return false;
    const Placement& place = *placed;
    if (!out->isOpen() && !out->open(QIODevice::WriteOnly)) {
        *error = out->errorString();
        return false;
    }
    QPdfWriter writer(out);
    writer.setResolution(kResolution);
    writer.setTitle(input.title);
    writer.setCreator(QStringLiteral("cadhost"));
    // No margins are set here: placeArea has already been given them, and its millimetres start at
    // the paper's corner.
    const QPageLayout layout(input.paper, input.setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!writer.setPageLayout(layout)) {
        *error = QStringLiteral("the paper %1 cannot be set").arg(input.paper.name());
        return false;
    }
    // Declared after the writer, so on an early return it is destroyed while the writer still
    // exists.
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QStringLiteral("cannot start the PDF");
        return false;
    }
    // About 47.24 units per mm, so 210 mm spans about 9921 units.
    const double devicePerMm = kResolution / 25.4;
    if (input.geometry) {
        DrawingPainter drawing(*input.geometry, optionsFor(input, devicePerMm));
        if (!drawing.paint(painter, place.worldToMm * QTransform::fromScale(devicePerMm, devicePerMm), error))
            return false;
        if (leftOut)
            *leftOut = drawing.leftOut();
    }
    // Ended explicitly because the destructor would discard the result.
    if (!painter.end()) {
        *error = QStringLiteral("the PDF could not be finished");
        return false;
    }
    return !cancelled(input, error);
}

} // namespace cadplot
