#include "drawingpainter.h"

#include "dxfcolors.h"
#include "fileint.h"
#include "itemlinetype.h"
#include "pageclip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>
#include <numbers>

namespace cadplot {
namespace {

using dxf::Item;
using dxf::Kind;
constexpr double kPi = std::numbers::pi;
constexpr quint64 kCheckEvery = 4096; // primitives and instances between reads of the cancel flag
constexpr double kDefaultLw = 0.25;  // mm, for "default" lineweights
constexpr double kThinnest = 0.0;    // a width of 0 is the device's thinnest line
constexpr double kFontEm = 100;      // texts are laid out at this pixel size, then scaled
constexpr double kFinestPeriodMm = 0.1; // a finer linetype pattern plots continuous: a few printer dots
constexpr double kFlatnessMm = 0.01;    // arcs are dashed along chords this close to them
constexpr double kDotLength = 0.01;     // device units: a linetype's dot, drawn by its round caps
// Block and viewport transforms stretching more than this (device units per
// drawing unit) are absurd: no drawing needs them, and their products run
// out of the doubles.
constexpr double kMostStretch = 1e12;
constexpr double kThinnestText = 0.01; // device units: a text's cap height below which it is not drawn

// Maps a direction: the translation is left out, since adding it would turn a ray's direction into
// a position.
QPointF linear(const QTransform& t, double x, double y)
{
    return QPointF(t.m11() * x + t.m21() * y, t.m12() * x + t.m22() * y);
}

} // namespace

// What an item takes from the reference or viewport around it. The defaults are what items
// directly in model space or on a layout see: ByBlock there means colour 7, the default lineweight
// and a continuous line.
struct DrawingPainter::Context
{
    QTransform toDevice;
    qint32 parentLayer = -1;          // the block reference's layer, for items on layer 0
    qint32 byBlockColor = 7;
    qint16 byBlockLineweight = dxf::kLwDefault;
    qint16 byBlockLinetype = dxf::kLtContinuous;
    // Inside a viewport: the layers frozen in it (count, then indices) and
    // what linetype lengths are multiplied by (paper-scaled linetypes).
    const double* frozen = nullptr;
    double linetypeFactor = 1;
};

// A resolved font at kFontEm pixels with the metrics layouts need.
struct DrawingPainter::PaintFont
{
    QFont font;
    QFontMetricsF metrics{font};
    double cap = 70;     // cap height, pixels
    double descent = 0.3; // below the baseline, in cap heights
    // Advances of single characters, pixels: layouts measure word by word
    // and character by character, and kerning is off, so sums are exact.
    mutable QHash<char16_t, double> advances;

    // Each character is measured once per font and then looked up. A surrogate drops the sum so
    // far and measures the whole text in one call, as half a pair has no width of its own.
    double advance(QStringView text) const
    {
        double sum = 0;
        for (const QChar c : text) {
            if (c.isSurrogate()) // beyond the BMP: measured whole
                return metrics.horizontalAdvance(text.toString());
            auto it = advances.constFind(c.unicode());
            if (it == advances.cend())
                it = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            sum += it.value();
        }
        return sum;
    }
};

// Gives the text layout its measurements in cap heights, so they do not depend on the text's size:
// 140 pixels at a cap height of 70 is 2, which a text 2.5 high makes 5 units. It uses the same
// fontFor as textLine, so a run is drawn in the font it was measured with.
class DrawingPainter::Measure : public TextMeasure
{
public:
    explicit Measure(DrawingPainter& painter) : m_p(painter) {}
    double advance(const FontRequest& font, QStringView text) override
    {
        const PaintFont& f = m_p.fontFor(font);
        return f.advance(text) / f.cap;
    }
    double descent(const FontRequest& font) override { return m_p.fontFor(font).descent; }

private:
    DrawingPainter& m_p;
};

// m_fonts is read from m_o, not from the moved-from options, so m_o has to be declared before it.
// Measure keeps a reference to this object, which therefore must stay at its address.
DrawingPainter::DrawingPainter(const dxf::Geometry& geometry, PaintOptions options)
    : m_g(geometry), m_o(std::move(options)),
      m_fonts(m_o.fonts ? m_o.fonts : &defaultFontResolver()), m_measure(std::make_unique<Measure>(*this))
{
}

// Defined here because Measure is complete only in this file, and the unique_ptr holding it needs
// the full type to delete it.
DrawingPainter::~DrawingPainter() = default;

bool DrawingPainter::paint(QPainter& painter, const QTransform& worldToDevice, QString* error)
{
    m_painter = &painter;
    // Room around the page for what crosses its edge: the page's longer side
    // on every side, more than half the widest pen, so that a line cut there
    // ends, cap and all, off the paper.
    const QRectF page = painter.window();
    const double room = std::max(page.width(), page.height());
    m_page = page.adjusted(-room, -room, room, room);
    m_widestPen = std::hypot(page.width(), page.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    m_current = nullptr;
    const bool ok = walk(worldToDevice, error);
    painter.restore();
    m_painter = nullptr;
    return ok;
}

std::optional<Box> DrawingPainter::extents(QString* error)
{
    m_painter = nullptr;
    m_bounds = Box();
    if (!walk(QTransform(), error))
        return std::nullopt;
    return m_bounds;
}

bool DrawingPainter::walk(const QTransform& worldToDevice, QString* error)
{
    m_stop = Stop::No;
    m_primitives = m_instances = m_nextCheck = 0;
    m_leftOut.clear();
    Context ctx;
    ctx.toDevice = worldToDevice;
    account(0, 0); // a plot cancelled before it starts draws nothing
    if (m_o.layout < 0) {
        items(m_g.modelFirst, m_g.modelCount, ctx, 0);
    } else {
        quint32 first = 0, count = 0;
        layoutItems(m_g, m_o.layout, &first, &count);
        items(first, count, ctx, 0);
    }
    switch (m_stop) {
    case Stop::No:
        return true;
    case Stop::Cancelled:
        *error = QStringLiteral("cancelled");
        break;
    case Stop::Primitives:
        *error = QStringLiteral("the drawing is too complex to plot: more than %1 primitives").arg(m_o.caps.primitives);
        break;
    case Stop::Instances:
        *error = QStringLiteral("the drawing is too complex to plot: more than %1 block instances").arg(m_o.caps.instances);
        break;
    case Stop::Nesting:
        *error = QStringLiteral("blocks nest more than %1 levels deep").arg(m_o.caps.nesting);
        break;
    }
    return false;
}

// Adds to the counters and tells whether the walk may go on; once it has said no it keeps saying
// no. Reaching a cap exactly is allowed, one more is not. The cancel flag is read only when the
// sum reaches m_nextCheck: a read at 5000 puts the next one at 9096. Starting m_nextCheck at 0 is
// what makes walk's account(0, 0) read the flag at once.
bool DrawingPainter::account(quint64 primitives, quint64 instances)
{
    if (m_stop != Stop::No)
        return false;
    m_primitives += primitives;
    m_instances += instances;
    if (m_primitives > m_o.caps.primitives)
        m_stop = Stop::Primitives;
    else if (m_instances > m_o.caps.instances)
        m_stop = Stop::Instances;
    else if (m_primitives + m_instances >= m_nextCheck) {
        m_nextCheck = m_primitives + m_instances + kCheckEvery;
        if (m_o.cancel && m_o.cancel->load(std::memory_order_relaxed))
            m_stop = Stop::Cancelled;
    }
    return m_stop == Stop::No;
}

void DrawingPainter::items(quint32 first, quint32 count, const Context& ctx, int depth)
{
    // A range that runs past the item list is cut at its end.
    const quint32 end = std::min<quint32>(first + count, static_cast<quint32>(m_g.items.size()));
    for (quint32 i = first; i < end && m_stop == Stop::No; ++i)
        item(m_g.items[i], ctx, depth);
}

void DrawingPainter::item(const Item& it, const Context& ctx, int depth)
{
    qint32 layerIndex = 0;
    if (!layerPlots(m_g, it.layer, ctx.parentLayer, &layerIndex))
        return;
    if (ctx.frozen) {
        const int frozen = static_cast<int>(ctx.frozen[0]);
        for (int i = 1; i <= frozen; ++i)
            if (static_cast<qint32>(ctx.frozen[i]) == layerIndex)
                return;
    }
    // A dashed item counts its dashes.
    const std::optional<Dashes> dashes = m_painter && takesLinetype(it) ? dashesOf(it, ctx, layerIndex) : std::nullopt;
    if (!account(std::max(primitivesOf(m_g, it), dashes ? dashes->pieces : 0), 0))
        return;
    const dxf::Layer& layer = m_g.layers[static_cast<size_t>(std::clamp<qint32>(layerIndex, 0, qint32(m_g.layers.size()) - 1))];

    qint32 color = it.color == dxf::kByLayer ? layer.color : it.color == dxf::kByBlock ? ctx.byBlockColor : it.color;
    qint16 lw = it.lineweight == dxf::kLwByLayer ? layer.lineweight
              : it.lineweight == dxf::kLwByBlock ? ctx.byBlockLineweight : it.lineweight;

    if (it.kind == Kind::Insert) {
        if (it.ref < 0 || static_cast<size_t>(it.ref) >= m_g.blocks.size())
            return;
        if (depth >= m_o.caps.nesting) {
            m_stop = Stop::Nesting;
            return;
        }
        const dxf::Block& block = m_g.blocks[static_cast<size_t>(it.ref)];
        const double* n = m_g.at(it);
        const int columns = cellsOf(n) ? dxf::clampInt<int>(n[6]) : 0, rows = cellsOf(n) ? dxf::clampInt<int>(n[7]) : 0;
        Context child;
        child.parentLayer = layerIndex;
        child.byBlockColor = color;
        child.byBlockLineweight = lw;
        child.byBlockLinetype = resolveLinetype(m_g, it, layerIndex, ctx.byBlockLinetype);
        for (int r = 0; r < rows && m_stop == Stop::No; ++r) {
            for (int c = 0; c < columns && account(0, 1); ++c) {
                const double dx = n[0] + c * n[8] + r * n[10], dy = n[1] + c * n[9] + r * n[11];
                const QTransform place = QTransform::fromTranslate(-block.base[0], -block.base[1])
                                         * QTransform(n[2], n[3], n[4], n[5], dx, dy);
                child.toDevice = place * ctx.toDevice;
                if (!usableTransform(place, kMostStretch) || !usableTransform(child.toDevice, HUGE_VAL)) {
                    leaveOut(QStringLiteral("INSERT (degenerate scale or placement)"));
                    continue;
                }
                items(block.first, block.count, child, depth + 1);
            }
        }
        return;
    }

    const bool trueColor = (color & dxf::kTrueColor) != 0;
    const int aci = trueColor ? 0 : std::clamp(color, 1, 255);
    // The paper's colour first (white plots black); the table maps that.
    const QColor drawn = QColor::fromRgb(QRgb(dxf::paperRgb(trueColor ? color : aci)));
    const QColor plotColor = m_o.styles ? m_o.styles->plotColor(aci, drawn) : drawn;

    double widthMm = lw >= 0 ? lw / 100.0 : kDefaultLw;
    if (m_o.styles)
        widthMm = m_o.styles->lineweightMm(aci, widthMm);
    if (!m_o.lineweights)
        widthMm = kThinnest;

    switch (it.kind) {
    case Kind::Polyline:
    case Kind::Conic:
        polyline(it, ctx, plotColor, widthMm, dashes ? &*dashes : nullptr);
        break;
    case Kind::Point: {
        const double* n = m_g.at(it);
        DevicePath dot(ctx.toDevice);
        dot.moveTo(QPointF(n[0], n[1]));
        dot.lineTo(QPointF(n[0], n[1]));
        stroke(dot, plotColor, std::max(widthMm, 0.2));
        break;
    }
    case Kind::Fill: {
        if (it.count == 0)
            break;
        const double* n = m_g.at(it);
        const double* end = n + it.count;
        std::vector<QPolygonF> rings;
        const double count = *n++;
        for (double r = 0; r < count && n < end; ++r) {
            const double corners = *n++;
            QPolygonF& ring = rings.emplace_back();
            for (double c = 0; c < corners && n + 1 < end; ++c, n += 2) {
                ring << ctx.toDevice.map(QPointF(n[0], n[1]));
                if (!m_painter)
                    m_bounds.include(ring.constLast());
            }
        }
        if (!m_painter)
            break;
        const QPainterPath path = clippedFill(rings, m_page);
        if (path.isEmpty())
            break;
        QBrush brush = (it.flags & dxf::Mask) ? QColor(Qt::white) : plotColor;
        if ((it.flags & dxf::GradientFill) && end - n >= 6)
            brush = gradientOf(n, end, ctx);
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(brush);
        m_painter->drawPath(path);
        break;
    }
    case Kind::Segments: {
        const double* n = m_g.at(it);
        DevicePath path(ctx.toDevice);
        for (quint32 i = 0; i + 3 < it.count; i += 4) {
            path.moveTo(QPointF(n[i], n[i + 1]));
            path.lineTo(QPointF(n[i + 2], n[i + 3]));
        }
        stroke(path, plotColor, widthMm);
        break;
    }
    case Kind::Ray:
        ray(it, ctx, plotColor, widthMm);
        break;
    case Kind::Viewport:
        viewport(it, ctx, plotColor, widthMm, depth);
        break;
    case Kind::Text:
        text(it, ctx, plotColor);
        break;
    case Kind::MText:
        mtext(it, ctx, plotColor);
        break;
    case Kind::Insert:
        break;
    }
}

std::optional<Dashes> DrawingPainter::dashesOf(const Item& it, const Context& ctx, qint32 layer) const
{
    DashPattern pattern = itemPattern(m_g, it, resolveLinetype(m_g, it, layer, ctx.byBlockLinetype));
    if (ctx.linetypeFactor != 1 && !pattern.continuous())
        pattern = pattern.scaled(ctx.linetypeFactor);
    const double scale = stretchOf(ctx.toDevice);
    if (pattern.continuous() || !(scale > 0))
        return std::nullopt;
    DashLimits limits;
    limits.minPeriod = kFinestPeriodMm * m_o.devicePerMm / scale;
    // Counted as the plot's measure counts them, before anything is flattened.
    if (ItemRuns(m_g, it).dashes(pattern, limits) == 0)
        return std::nullopt;
    return dashPath(itemPath(m_g, it, kFlatnessMm * m_o.devicePerMm / scale), runsOn(it), pattern, limits);
}

void DrawingPainter::strokeDashes(const Dashes& dashes, const Context& ctx, const QColor& color, double widthMm)
{
    DevicePath path;
    const size_t count = dashes.starts.size();
    for (size_t d = 0; d < count; ++d) {
        const quint32 begin = dashes.starts[d];
        const quint32 end = d + 1 < count ? dashes.starts[d + 1] : static_cast<quint32>(dashes.points.size());
        const QPointF first = ctx.toDevice.map(dashes.points[begin]);
        path.moveTo(first);
        if (end - begin == 1)
            path.lineTo(first + QPointF(kDotLength, 0)); // a dot: a round cap's width
        for (quint32 k = begin + 1; k < end; ++k)
            path.lineTo(ctx.toDevice.map(dashes.points[k]));
    }
    stroke(path, color, widthMm);
}

// Curves go to the page as Bézier arcs: a few numbers where points would be many.
void DrawingPainter::polyline(const Item& it, const Context& ctx, const QColor& color, double widthMm,
                              const Dashes* dashes)
{
    const double* n = m_g.at(it);
    // A polyline's own width is in drawing units and wins over the lineweight.
    if (it.kind == Kind::Polyline && it.count > 0 && n[it.count - 1] > 0)
        widthMm = n[it.count - 1] * std::sqrt(std::fabs(ctx.toDevice.determinant())) / m_o.devicePerMm;
    if (dashes) {
        strokeDashes(*dashes, ctx, color, widthMm);
        return;
    }
    DevicePath path(ctx.toDevice);
    if (it.kind == Kind::Conic) {
        if (it.count < 8)
            return;
        path.conic(QPointF(n[0], n[1]), QPointF(n[2], n[3]), QPointF(n[4], n[5]), n[6], n[7], true);
        stroke(path, color, widthMm);
        return;
    }
    const quint32 vertices = (it.count - 1) / 3;
    if (vertices == 0)
        return;
    const bool closed = it.flags & dxf::Closed;
    path.moveTo(QPointF(n[0], n[1]));
    for (quint32 i = 0; i < vertices; ++i) {
        const double* v = n + 3 * i;
        if (i + 1 == vertices && !closed)
            break;
        const double* w = n + 3 * ((i + 1) % vertices);
        const double dx = w[0] - v[0], dy = w[1] - v[1];
        const double chord = std::hypot(dx, dy);
        if (v[2] == 0 || chord == 0 || !std::isfinite(chord)) {
            path.lineTo(QPointF(w[0], w[1]));
            continue;
        }
        // A bulge: the arc to the next vertex, tan(sweep / 4) = bulge.
        const double theta = 4 * std::atan(v[2]);
        const double r = chord / (2 * std::sin(theta / 2));
        const double h = r * std::cos(theta / 2);
        const double cx = (v[0] + w[0]) / 2 - dy / chord * h, cy = (v[1] + w[1]) / 2 + dx / chord * h;
        const double a = std::atan2(v[1] - cy, v[0] - cx);
        const double radius = std::fabs(r);
        path.conic(QPointF(cx, cy), QPointF(radius, 0), QPointF(0, radius), a, a + theta, false);
    }
    stroke(path, color, widthMm);
}

// Construction lines have no extent of their own: they are drawn across
// the page they cross and add nothing to the drawing's extents.
void DrawingPainter::ray(const Item& it, const Context& ctx, const QColor& color, double widthMm)
{
    if (!m_painter || it.count < 4)
        return;
    const double* n = m_g.at(it);
    const QPointF p = ctx.toDevice.map(QPointF(n[0], n[1]));
    const QPointF d = linear(ctx.toDevice, n[2], n[3]);
    if (d.isNull())
        return;
    const double margin = widthMm * m_o.devicePerMm;
    const QRectF page = QRectF(m_painter->window()).adjusted(-margin, -margin, margin, margin);
    // The part of p + t d, t in [t0, t1], inside the page.
    double t0 = (it.flags & dxf::BothWays) ? -std::numeric_limits<double>::infinity() : 0.0;
    double t1 = std::numeric_limits<double>::infinity();
    if (!clipLine(p, d, page, &t0, &t1))
        return;
    if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1))
        return;
    DevicePath path;
    path.moveTo(p + t0 * d);
    path.lineTo(p + t1 * d);
    stroke(path, color, widthMm);
}

void DrawingPainter::viewport(const Item& it, const Context& ctx, const QColor& color, double widthMm, int depth)
{
    const double* n = m_g.at(it);
    if (it.count < 9)
        return;
    const double cx = n[0], cy = n[1], w = n[2], h = n[3], vx = n[4], vy = n[5], viewHeight = n[6];
    const double scale = h / viewHeight; // paper units per model unit
    // Model space: the view's centre on the viewport's, turned by the twist.
    const QTransform modelToPaper = QTransform::fromTranslate(-vx, -vy) * QTransform().rotate(n[7])
                                    * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(cx, cy);
    const QTransform modelToDevice = modelToPaper * ctx.toDevice;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || !(scale > 0)
        || !usableTransform(modelToPaper, kMostStretch) || !usableTransform(modelToDevice, HUGE_VAL)
        || scale < 1 / kMostStretch) {
        leaveOut(QStringLiteral("VIEWPORT (degenerate view)"));
        return;
    }
    const QPointF corners[4] = {{cx - w / 2, cy - h / 2}, {cx + w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2},
                                {cx - w / 2, cy + h / 2}};
    DevicePath frame(ctx.toDevice);
    QPolygonF deviceCorners;
    for (const QPointF& c : corners) {
        frame.lineTo(c);
        deviceCorners << ctx.toDevice.map(c);
    }
    frame.closeSubpath();
    stroke(frame, color, widthMm);
    if (!m_painter)
        return; // the extents of a layout are its paper's: what a viewport shows lies inside its frame
    if (depth >= m_o.caps.nesting) {
        m_stop = Stop::Nesting;
        return;
    }
    Context model;
    model.toDevice = modelToDevice;
    model.frozen = n + 8;
    if (static_cast<quint32>(n[8]) > it.count - 9)
        model.frozen = nullptr; // a count the numbers do not hold
    // Paper-scaled linetypes keep their dash lengths on the paper in every viewport.
    model.linetypeFactor = m_g.psltscale ? 1 / scale : 1;
    const QPainterPath clip = clippedFill({deviceCorners}, m_page);
    if (clip.isEmpty())
        return; // off the page
    m_painter->save();
    m_painter->setClipPath(clip, Qt::IntersectClip);
    items(m_g.modelFirst, m_g.modelCount, model, depth + 1);
    m_painter->restore();
}

void DrawingPainter::stroke(const DevicePath& path, const QColor& color, double widthMm)
{
    if (!m_painter) {
        m_bounds.include(path.bounds());
        return;
    }
    const QPainterPath onPage = path.clipped(m_page, kFlatnessMm * m_o.devicePerMm);
    if (onPage.isEmpty())
        return;
    // A pen wider than the page's diagonal covers it whatever it is: no wider.
    double width = std::max(widthMm * m_o.devicePerMm, m_o.minStrokeWidth);
    width = std::isfinite(width) ? std::min(width, m_widestPen) : m_widestPen;
    m_painter->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawPath(onPage);
}

void DrawingPainter::leaveOut(const QString& what)
{
    ++m_leftOut[what];
}

// A gradient's points may lie anywhere: one the page cannot hold becomes the
// colour the gradient has in the middle of the page.
QBrush DrawingPainter::gradientOf(const double* n, const double* end, const Context& ctx) const
{
    const QPointF a = ctx.toDevice.map(QPointF(n[1], n[2])), b = ctx.toDevice.map(QPointF(n[3], n[4]));
    QGradientStops stops;
    const qint64 count = std::min<qint64>(dxf::clampInt<qint64>(n[5], 0, 1000000), (end - n - 6) / 2);
    for (qint64 i = 0; i < count; ++i) {
        // Each stop's colour is a true colour, mapped as the plot style table maps those.
        const QColor c = QColor::fromRgb(QRgb(dxf::clampInt<quint32>(n[7 + 2 * i], 0, 0xffffff)));
        const double at = std::isfinite(n[6 + 2 * i]) ? std::clamp(n[6 + 2 * i], 0.0, 1.0) : 0.0;
        stops.append({at, m_o.styles ? m_o.styles->plotColor(0, c) : c});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    const bool radial = n[0] == 1;
    const double length = QLineF(a, b).length();
    const QRectF numbers = m_page.adjusted(-m_page.width() * 100, -m_page.height() * 100, m_page.width() * 100,
                                           m_page.height() * 100);
    if (numbers.contains(a) && numbers.contains(b) && length > 1e-3) {
        QGradient gradient = radial ? QGradient(QRadialGradient(a, length)) : QGradient(QLinearGradient(a, b));
        for (const auto& stop : stops)
            gradient.setColorAt(stop.first, stop.second);
        return QBrush(gradient);
    }
    if (stops.isEmpty())
        return QBrush(Qt::black);
    const QPointF centre = m_page.center();
    double t = 0;
    if (length > 0 && std::isfinite(length)) {
        const QPointF d = b - a, p = centre - a;
        t = radial ? QLineF(a, centre).length() / length
                   : (p.x() / length * d.x() / length + p.y() / length * d.y() / length);
    }
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (stops[i].first < t && i + 1 < stops.size())
            continue;
        if (i == 0 || stops[i].first <= t)
            return QBrush(stops[i].second);
        const auto& lo = stops[i - 1];
        const auto& hi = stops[i];
        const double f = hi.first > lo.first ? (t - lo.first) / (hi.first - lo.first) : 0;
        auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
        return QBrush(QColor(mix(lo.second.red(), hi.second.red()), mix(lo.second.green(), hi.second.green()),
                             mix(lo.second.blue(), hi.second.blue())));
    }
    return QBrush(stops.constLast().second);
}

// An unknown style gives the default request instead of failing, and a family name is preferred to
// the font name when the style has both.
FontRequest DrawingPainter::requestOf(qint32 style) const
{
    FontRequest r;
    if (style < 0 || static_cast<size_t>(style) >= m_g.styles.size())
        return r;
    const dxf::TextStyle& s = m_g.styles[static_cast<size_t>(style)];
    r.font = s.family.isEmpty() ? s.font : s.family;
    r.bigFont = s.bigFont;
    r.bold = s.bold;
    r.italic = s.italic;
    return r;
}

// The kept pointer stays good as the cache grows, because the cache holds shared pointers and the
// fonts themselves do not move.
const DrawingPainter::PaintFont& DrawingPainter::fontFor(const FontRequest& request)
{
    if (m_lastFont && request == m_lastRequest) // runs of one text mostly share their font
        return *m_lastFont;
    m_lastRequest = request;
    m_lastFont = &fontOf(request);
    return *m_lastFont;
}

const DrawingPainter::PaintFont& DrawingPainter::fontOf(const FontRequest& request)
{
    const QString key = request.key();
    if (const auto it = m_paintFonts.constFind(key); it != m_paintFonts.cend())
        return *it.value();
    // Each new font costs a fontconfig match: a plot takes a few hundred.
    constexpr qsizetype kMostFonts = 512;
    // Once the cache is full, every further font is drawn as the default one. The key test lets
    // the default itself be added late, as entry 513; without it this call would recurse for ever.
    if (m_paintFonts.size() >= kMostFonts && key != FontRequest().key())
        return fontOf(FontRequest());
    const ResolvedFont r = m_fonts->resolve(request);
    auto f = std::make_shared<PaintFont>();
    QStringList families;
    if (!r.family.isEmpty())
        families << r.family;
    if (!r.cjkFamily.isEmpty() && r.cjkFamily != r.family)
        families << r.cjkFamily;
    f->font.setFamilies(families);
    f->font.setBold(r.bold);
    f->font.setItalic(r.italic);
    f->font.setPixelSize(static_cast<int>(kFontEm));
    f->font.setKerning(false); // a run placed piece by piece draws as it was measured
    f->metrics = QFontMetricsF(f->font);
    // A font that reports no cap height keeps the preset 70, so later divisions by cap hold. The
    // descent has to be worked out after this: 21 pixels over a cap of 70 is 0.3.
    if (f->metrics.capHeight() > 0)
        f->cap = f->metrics.capHeight();
    f->descent = f->metrics.descent() / f->cap;
    return *m_paintFonts.insert(key, std::move(f)).value();
}

QColor DrawingPainter::runColor(qint32 color, const QColor& item) const
{
    // The item's colour has already been through the plot style table and must not go through
    // again: a screen of 50 turns black into 128, and a second pass would make it 192.
    if (color == kEntityColor)
        return item;
    const bool trueColor = (color & dxf::kTrueColor) != 0;
    const int aci = trueColor ? 0 : std::clamp(color, 1, 255);
    const QColor drawn = QColor::fromRgb(QRgb(dxf::paperRgb(trueColor ? color : aci)));
    return m_o.styles ? m_o.styles->plotColor(aci, drawn) : drawn;
}

void DrawingPainter::text(const Item& it, const Context& ctx, const QColor& color)
{
    if (it.count < 9 || it.ref < 0 || it.ref >= m_g.texts.size())
        return;
    const double* n = m_g.at(it);
    QString value = m_g.texts[it.ref];
    if ((it.flags & dxf::Attribute) && m_o.attributeText)
        value = m_o.attributeText(dxf::clampInt<int>(n[7]), dxf::clampInt<int>(n[8]));
    TextParams p;
    p.format.font = requestOf(it.style);
    p.format.height = n[2];
    p.format.widthFactor = n[4] > 0 ? n[4] : 1;
    p.hAlign = dxf::clampInt<int>(n[5]);
    p.vAlign = dxf::clampInt<int>(n[6]);
    if (it.count >= 12) {
        p.format.oblique = std::clamp(n[9], -85.0, 85.0);
        const int generation = dxf::clampInt<int>(n[10]);
        p.backward = generation & 2;
        p.upsideDown = generation & 4;
        p.fitLength = n[11];
    }
    textLine(layoutText(value, p, *m_measure), QPointF(n[0], n[1]), n[3], ctx, color);
}

void DrawingPainter::mtext(const Item& it, const Context& ctx, const QColor& color)
{
    if (it.count < 6 || it.ref < 0 || it.ref >= m_g.texts.size())
        return;
    const double* n = m_g.at(it);
    MTextParams p;
    p.format.font = requestOf(it.style);
    p.format.height = n[2];
    if (it.style >= 0 && static_cast<size_t>(it.style) < m_g.styles.size()) {
        const dxf::TextStyle& s = m_g.styles[static_cast<size_t>(it.style)];
        p.format.widthFactor = s.widthFactor > 0 ? s.widthFactor : 1;
        p.format.oblique = std::clamp(s.oblique, -85.0, 85.0);
    }
    p.width = n[4];
    p.attachment = dxf::clampInt<int>(n[5]);
    if (it.count >= 12) {
        p.lineSpacing = n[6];
        p.spacingStyle = dxf::clampInt<int>(n[7]);
        p.columnCount = dxf::clampInt<int>(n[8], 0, 100);
        p.columnWidth = n[9];
        p.gutter = n[10];
        p.columnHeight = n[11];
    }
    TextBlock block = layoutMText(m_g.texts[it.ref], p, *m_measure);
    block.mirrorY = it.count >= 13 && n[12] != 0;
    textLine(block, QPointF(n[0], n[1]), n[3], ctx, color);
}

void DrawingPainter::textLine(const TextBlock& block, QPointF anchor, double rotationDeg, const Context& ctx,
                              const QColor& color)
{
    if (!std::isfinite(rotationDeg) || !std::isfinite(anchor.x()) || !std::isfinite(anchor.y()))
        return;
    const double r = rotationDeg * kPi / 180;
    const double sx = block.mirrorX ? -1 : 1, sy = block.mirrorY ? -1 : 1;
    // The text's own units (x along it, y up) to the world, then to the device.
    const QTransform local = QTransform(std::cos(r) * sx, std::sin(r) * sx, -std::sin(r) * sy, std::cos(r) * sy,
                                        anchor.x(), anchor.y())
                           * ctx.toDevice;
    for (const TextRun& run : block.runs) {
        const TextFormat& f = run.format;
        if (run.text.isEmpty() || !(f.height > 0) || !std::isfinite(f.height))
            continue;
        const PaintFont& font = fontFor(f.font);
        const double s = f.height / font.cap;
        // Font pixels (y down) to the text's units: one cap height is the
        // run's height; the width factor stretches, the oblique angle shears.
        const QTransform glyphs(s * f.widthFactor, 0, -s * std::tan(f.oblique * kPi / 180), -s, run.origin.x(),
                                run.origin.y());
        const QTransform t = glyphs * local;
        const double advance = font.advance(run.text) * f.tracking;
        const QRectF glyphBox(0, -font.cap, advance, font.cap * (1 + font.descent));
        Box box;
        for (const QPointF& corner : {glyphBox.topLeft(), glyphBox.topRight(), glyphBox.bottomLeft(), glyphBox.bottomRight()})
            box.include(t.map(corner));
        if (!m_painter) {
            m_bounds.include(box);
            continue;
        }
        // Drawn only whole on the page's room and large enough to see: the
        // PDF holds its matrix, which must be finite, invertible and small.
        if (!usableTransform(t, HUGE_VAL) || !box.liesIn(m_page) || f.height * stretchOf(local) < kThinnestText)
            continue;
        if (f.tracking != 1) { // rare: a font of its own for the run
            QFont spaced = font.font;
            spaced.setLetterSpacing(QFont::PercentageSpacing, 100 * f.tracking);
            m_painter->setFont(spaced);
            m_current = nullptr;
        } else if (m_current != &font) {
            m_painter->setFont(font.font);
            m_current = &font;
        }
        m_painter->setTransform(t);
        m_painter->setPen(runColor(f.color, color));
        m_painter->drawText(QPointF(0, 0), run.text);
        m_painter->resetTransform();
    }
    if (block.strokes.empty())
        return;
    const double scale = stretchOf(local);
    for (const TextStroke& line : block.strokes) {
        DevicePath path(local);
        path.moveTo(line.from);
        path.lineTo(line.to);
        // A pen that grows with the text, as a stroke font's would.
        stroke(path, runColor(line.color, color), 0.07 * line.height * scale / m_o.devicePerMm);
    }
}

} // namespace cadplot
