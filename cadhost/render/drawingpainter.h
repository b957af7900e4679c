#pragma once

// Paints a drawing's model space geometry with QPainter in device
// coordinates, resolving layers, by-layer and by-block colours, lineweights
// and linetypes (dashed as linetype.h fits them), blocks, and the plot style
// table. Everything is cut to a room around the page in doubles before the
// painter sees it (pageclip.h), so any drawing gives a page of small numbers.

#include "dxfgeometry.h"
#include "fontresolver.h"
#include "linetype.h"
#include "mtextlayout.h"
#include "pageclip.h"
#include "plotcost.h"
#include "plotstyletable.h"

#include <QFont>
#include <QHash>
#include <QFontMetricsF>
#include <QRectF>
#include <QTransform>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QPainter;
class QPainterPath;

namespace cadplot {

struct PaintOptions
{
    const PlotStyleTable* styles = nullptr; // none: colours as drawn
    bool lineweights = true;
    double devicePerMm = 1;  // device units in one paper millimetre
    const FontResolver* fonts = nullptr; // text styles to fonts; null: defaultFontResolver()
    // The current value of an attribute of the drawing model, which may have
    // been written since the file was read.
    std::function<QString(int entity, int attribute)> attributeText;
    // Set from another thread to stop; checked every few thousand primitives.
    const std::atomic<bool>* cancel = nullptr;
    // Measured before painting (measurePlot); held again while painting, so
    // that no walk runs past them whoever calls it.
    PlotCaps caps;
    // -1: model space; else an index into the geometry's layouts, drawn
    // with model space through its viewports.
    int layout = -1;
    // Lines at least this wide, in device units (a preview's pixel: thinner
    // lines would fade where a printer still prints them).
    double minStrokeWidth = 0;
};

class DrawingPainter
{
public:
    DrawingPainter(const dxf::Geometry& geometry, PaintOptions options);
    ~DrawingPainter();

    // False with the reason when cancelled or past a cap; the page then
    // holds what was drawn until then.
    bool paint(QPainter& painter, const QTransform& worldToDevice, QString* error);
    // The bounding box of model space, in drawing units, every finite value
    // counted however large; empty when nothing is drawn; nullopt with the
    // reason when cancelled or past a cap.
    std::optional<Box> extents(QString* error);
    // What the last paint or extents left out because the numbers cannot be
    // drawn (a block scaled past reason, a viewport with no view), by kind,
    // with how often.
    const std::map<QString, int>& leftOut() const { return m_leftOut; }

private:
    struct Context;
    void items(quint32 first, quint32 count, const Context& ctx, int depth);
    void item(const dxf::Item& item, const Context& ctx, int depth);
    void polyline(const dxf::Item& item, const Context& ctx, const QColor& color, double widthMm,
                  const Dashes* dashes);
    // The item's dashes, nullopt when it draws continuous. layer: the effective one.
    std::optional<Dashes> dashesOf(const dxf::Item& item, const Context& ctx, qint32 layer) const;
    void ray(const dxf::Item& item, const Context& ctx, const QColor& color, double widthMm);
    // A layout's viewport: its frame, and model space clipped to it at its scale.
    void viewport(const dxf::Item& item, const Context& ctx, const QColor& color, double widthMm, int depth);
    void strokeDashes(const Dashes& dashes, const Context& ctx, const QColor& color, double widthMm);
    void text(const dxf::Item& item, const Context& ctx, const QColor& color);
    void mtext(const dxf::Item& item, const Context& ctx, const QColor& color);
    // A laid-out text at anchor, turned by rotationDeg, in the item's colour
    // unless a run has its own.
    void textLine(const TextBlock& block, QPointF anchor, double rotationDeg, const Context& ctx, const QColor& color);
    struct PaintFont;
    class Measure;
    const PaintFont& fontFor(const FontRequest& request);
    const PaintFont& fontOf(const FontRequest& request); // fontFor without its memo
    FontRequest requestOf(qint32 style) const;
    QColor runColor(qint32 color, const QColor& item) const;
    // Cut to the page's room before it is drawn; measured while extents are.
    void stroke(const DevicePath& devicePath, const QColor& color, double widthMm);
    QBrush gradientOf(const double* n, const double* end, const Context& ctx) const;
    void leaveOut(const QString& what);
    bool walk(const QTransform& worldToDevice, QString* error);
    bool account(quint64 primitives, quint64 instances); // false once the walk must stop

    const dxf::Geometry& m_g;
    PaintOptions m_o;
    QPainter* m_painter = nullptr; // null while extents are measured
    Box m_bounds;
    QRectF m_page;           // device units: the page and its longer side around it, where drawing is cut
    double m_widestPen = 1;  // the page's diagonal
    std::map<QString, int> m_leftOut;
    const FontResolver* m_fonts = nullptr;
    QHash<QString, std::shared_ptr<const PaintFont>> m_paintFonts; // by FontRequest::key()
    const PaintFont* m_current = nullptr; // the painter's font now
    FontRequest m_lastRequest;            // fontFor's last answer
    const PaintFont* m_lastFont = nullptr;
    std::unique_ptr<Measure> m_measure;
    enum class Stop { No, Cancelled, Primitives, Instances, Nesting } m_stop = Stop::No;
    quint64 m_primitives = 0;
    quint64 m_instances = 0;
    quint64 m_nextCheck = 0; // work done when the cancel flag is read next
};

} // namespace cadplot
