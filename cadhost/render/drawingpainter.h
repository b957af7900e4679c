#pragma once

// Paints a drawing's model space geometry with QPainter in device
// coordinates, resolving layers, by-layer and by-block colours and
// lineweights, blocks, and the plot style table.

#include "dxfgeometry.h"
#include "plotstyletable.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QTransform>
#include <functional>

class QPainter;
class QPainterPath;

namespace cadplot {

struct PaintOptions
{
    const PlotStyleTable* styles = nullptr; // none: colours as drawn
    bool lineweights = true;
    double devicePerMm = 1;  // device units in one paper millimetre
    QString fontFamily;      // texts; empty: the painter's default
    // The current value of an attribute of the drawing model, which may have
    // been written since the file was read.
    std::function<QString(int entity, int attribute)> attributeText;
};

class DrawingPainter
{
public:
    DrawingPainter(const dxf::Geometry& geometry, PaintOptions options);
    ~DrawingPainter();

    void paint(QPainter& painter, const QTransform& worldToDevice);
    // The bounding box of model space, in drawing units; empty when nothing is drawn.
    QRectF extents();

private:
    struct Context;
    void items(quint32 first, quint32 count, const Context& ctx, int depth);
    void item(const dxf::Item& item, const Context& ctx, int depth);
    void polyline(const dxf::Item& item, const Context& ctx, const QColor& color, double widthMm);
    void text(const dxf::Item& item, const Context& ctx, const QColor& color);
    void mtext(const dxf::Item& item, const Context& ctx, const QColor& color);
    void textLine(const QString& line, QPointF anchor, double height, double rotationDeg, double widthFactor,
                  double alignX, double alignY, const Context& ctx, const QColor& color, int style);
    void stroke(const QPainterPath& devicePath, const QColor& color, double widthMm);
    void include(const QRectF& deviceBox); // while extents are measured

    const dxf::Geometry& m_g;
    PaintOptions m_o;
    QPainter* m_painter = nullptr; // null while extents are measured
    QRectF m_bounds;
    QFont m_font;
    QFontMetricsF m_metrics{m_font};
    double m_capRatio = 0.7; // cap height / em of m_font
};

} // namespace cadplot
