/*
 * Turns the groups of DXF table records, blocks and entities into the flat lists of a Geometry.
 * entity() picks a handler by type; the handler appends plain doubles to m_g.numbers, and push()
 * wraps what was added since m_start into an Item with its resolved style. Old-style polylines
 * span several records, so they are gathered in m_polyline and written when the sequence ends.
 * Layers, linetypes, styles and scales become indices through name maps, whichever comes first,
 * the use or the table record. finish() must come last: it closes open ranges and resolves the
 * block names of inserts.
 */
#include "geometrybuilder.h"

#include "groupvalues.h"
#include "nurbs.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace dxf {

// Holds a POLYLINE between its header and its end, since the VERTEX records arrive as separate
// entities. Nothing reaches m_g until flushPolyline(), which chooses between polyface, mesh,
// tapered and plain output.
struct GeometryBuilder::OpenPolyline
{
    Style style;
    Ocs ocs;
    double elevation = 0;
    double width = 0;
    double endWidth = 0; // the vertices' widths where they give none
    bool closed = false;
    bool generation = false; // linetype generation: the pattern runs on across vertices
    bool world = false; // 3D polyline: vertices in world coordinates
    bool mesh = false;
    bool polyface = false;
    long long m = 0, n = 0;             // a polygon mesh's vertex counts
    long long smoothM = 0, smoothN = 0; // ... once smoothed into a surface
    bool mClosed = false, nClosed = false;
    // Three values per vertex: x, y and bulge. widths runs in step with it, two values per vertex.
    std::vector<double> xyb;
    std::vector<double> widths; // start end per vertex
    std::vector<qint32> faces;  // a polyface's vertex indices, four per face
};

GeometryBuilder::GeometryBuilder(Geometry& geometry, Decode decode)
    : m_g(geometry), m_decode(std::move(decode))
{
    // Layer "0" holds index 0 before any record is read, so a table record of that name fills this
    // entry instead of adding another.
    m_g.layers.push_back(Layer{QStringLiteral("0")});
    m_layerByName.insert(QStringLiteral("0"), 0);
}

GeometryBuilder::~GeometryBuilder() = default;

qint32 GeometryBuilder::layerIndex(std::string_view raw)
{
    // Two lookups: first by the raw bytes, which spares decoding the name for each entity, then by
    // the decoded upper-case name. Two raw spellings that differ only in case, such as "Walls" and
    // "WALLS", thus share one layer.
    raw = trimmed(raw);
    if (const auto it = m_layerByRaw.find(raw); it != m_layerByRaw.end())
        return it->second;
    const QString name = m_decode(raw);
    const QString key = name.toUpper();
    qint32 index = 0;
    if (const auto it = m_layerByName.constFind(key); it != m_layerByName.cend()) {
        index = it.value();
    } else {
        index = static_cast<qint32>(m_g.layers.size());
        m_g.layers.push_back(Layer{name}); // used but not in the table: defaults
        m_layerByName.insert(key, index);
    }
    m_layerByRaw.emplace(raw, index);
    return index;
}

void GeometryBuilder::layer(Groups g)
{
    const Group* name = find(g, 2);
    if (!name)
        return;
    const QString text = m_decode(trimmed(name->value));
    const QString key = text.toUpper();
    qint32 index = 0;
    // An entity may have named this layer already. The record then fills the existing entry in
    // place, so indices stored in items stay valid.
    if (const auto it = m_layerByName.constFind(key); it != m_layerByName.cend()) {
        index = it.value();
    } else {
        index = static_cast<qint32>(m_g.layers.size());
        m_g.layers.push_back(Layer{text});
        m_layerByName.insert(key, index);
    }
    Layer& l = m_g.layers[static_cast<size_t>(index)];
    if (const Group* handle = find(g, 5))
        m_layerByHandle[hexHandle(handle->value)] = index;
    const long long aci = intOf(g, 62, 7);
    // The sign of the colour number carries the on/off state and the rest the colour: -7 is a
    // layer switched off with colour 7. The colour is kept within 1 to 255, so 0 becomes 1.
    l.on = aci >= 0;
    l.color = std::max(1, std::abs(clampInt<int>(aci, -255, 255)));
    // Read after group 62, so that a true colour replaces the indexed one.
    if (const Group* rgb = find(g, 420))
        l.color = kTrueColor | static_cast<qint32>(integer(rgb->value) & 0xffffff);
    l.frozen = (intOf(g, 70) & 1) != 0;
    l.plot = intOf(g, 290, 1) != 0;
    l.lineweight = clampInt<qint16>(intOf(g, 370, kLwDefault), -3, 211);
    if (const Group* linetype = find(g, 6))
        l.linetype = linetypeIndex(linetype->value, false);
}

// Names the drawing uses before (or without) their table record get an
// entry with no pattern, which draws continuous, as a layer does.
qint16 GeometryBuilder::linetypeIndex(std::string_view raw, bool byAllowed)
{
    raw = trimmed(raw);
    // This value stands when the table is full and no entry can be added; the name then draws
    // continuous.
    qint16 index = kLtContinuous;
    if (const auto it = m_linetypeByRaw.find(raw); it != m_linetypeByRaw.end()) {
        index = it->second;
    } else {
        const QString name = m_decode(raw);
        const QString key = name.toUpper();
        if (key.isEmpty() || key == u"BYLAYER") {
            index = kLtByLayer;
        } else if (key == u"BYBLOCK") {
            index = kLtByBlock;
        } else if (const auto found = m_linetypeByName.constFind(key); found != m_linetypeByName.cend()) {
            index = found.value();
        } else if (m_g.linetypes.size() < size_t(std::numeric_limits<qint16>::max())) {
            index = static_cast<qint16>(m_g.linetypes.size());
            m_g.linetypes.push_back(Linetype{name});
            m_linetypeByName.insert(key, index);
        }
        // The unfiltered index is cached, BYLAYER and BYBLOCK included. The byAllowed test comes
        // after it, so one cached name serves entities, which may use those two, and layers, which
        // may not.
        m_linetypeByRaw.emplace(raw, index);
    }
    return index < 0 && !byAllowed ? kLtContinuous : index;
}

void GeometryBuilder::linetype(Groups g)
{
    const Group* name = find(g, 2);
    if (!name)
        return;
    const qint16 index = linetypeIndex(name->value, false);
    if (index < 0)
        return; // the table's own BYLAYER and BYBLOCK records
    Linetype& l = m_g.linetypes[static_cast<size_t>(index)];
    l.name = m_decode(trimmed(name->value));
    l.length = num(g, 40);
    // A second record of the same name replaces the pattern instead of adding to it.
    l.elements.clear();
    for (const Group& x : g) {
        if (x.code == 49)
            l.elements.push_back(number(x.value));
    }
}

void GeometryBuilder::linetypeScale(std::string_view raw)
{
    // Zero, negative and NaN scales all fail the test and give 1.
    const double scale = number(raw);
    m_g.ltscale = scale > 0 ? scale : 1;
}

// Items keep an index into a table of the drawing's few distinct scales.
quint16 GeometryBuilder::scaleIndex(double scale)
{
    // Index 0 stands for scale 1. The negated comparison also catches NaN, which must not get into
    // the map as a key.
    if (!(scale > 0) || scale == 1)
        return 0;
    if (const auto it = m_scaleIndex.find(scale); it != m_scaleIndex.end())
        return it->second;
    if (m_g.linetypeScales.size() > std::numeric_limits<quint16>::max())
        return 0; // a drawing with 65,536 distinct scales: the rest plot at 1
    const auto index = static_cast<quint16>(m_g.linetypeScales.size());
    m_g.linetypeScales.push_back(scale);
    m_scaleIndex.emplace(scale, index);
    return index;
}

void GeometryBuilder::textStyle(Groups g)
{
    const Group* name = find(g, 2);
    if (!name)
        return;
    TextStyle s;
    s.name = m_decode(trimmed(name->value));
    if (const Group* font = find(g, 3))
        s.font = m_decode(trimmed(font->value));
    s.height = num(g, 40);
    s.widthFactor = num(g, 41, 1);
    s.oblique = num(g, 50);
    if (const Group* big = find(g, 4))
        s.bigFont = m_decode(trimmed(big->value));
    // Extended data "ACAD": 1000 the family, 1071 flags (bold 0x1000000, italic 0x2000000).
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].code != 1001 || trimmed(g[i].value) != "ACAD")
            continue;
        for (size_t k = i + 1; k < g.size() && g[k].code != 1001; ++k) {
            if (g[k].code == 1000 && s.family.isEmpty())
                s.family = m_decode(trimmed(g[k].value));
            else if (g[k].code == 1071) {
                const long long flags = integer(g[k].value);
                s.bold = (flags & 0x1000000) != 0;
                s.italic = (flags & 0x2000000) != 0;
            }
        }
        break;
    }
    // If a name occurs twice, both styles stay in the list but the name leads to the later one.
    m_styleByName.insert(s.name.toUpper(), static_cast<qint32>(m_g.styles.size()));
    m_g.styles.push_back(std::move(s));
}

void GeometryBuilder::beginBlock(Groups g)
{
    // A polyline still open belongs to what came before. It must be written before b.first is
    // taken, or its items would count as part of this block.
    endSequence();
    Block b;
    if (const Group* name = find(g, 2))
        b.name = m_decode(trimmed(name->value));
    b.base[0] = num(g, 10);
    b.base[1] = num(g, 20);
    if (const Group* owner = find(g, 330)) {
        const std::string_view hex = trimmed(owner->value);
        // The handle is hexadecimal text: "1F" gives 31. If it has no valid digits, from_chars
        // leaves b.handle as it was.
        std::from_chars(hex.data(), hex.data() + hex.size(), b.handle, 16);
    }
    // A block is a range of m_g.items, from first to wherever the list ends in endBlock(). This
    // holds because items are only appended while the block is open.
    b.first = static_cast<quint32>(m_g.items.size());
    m_block = static_cast<int>(m_g.blocks.size());
    m_g.blocks.push_back(std::move(b));
}

void GeometryBuilder::endBlock()
{
    endSequence();
    // With no block open this does nothing, so beginModelSpace() and finish() can call it without
    // asking.
    if (m_block < 0)
        return;
    Block& b = m_g.blocks[static_cast<size_t>(m_block)];
    b.count = static_cast<quint32>(m_g.items.size()) - b.first;
    m_block = -1;
}

void GeometryBuilder::beginModelSpace()
{
    endBlock();
    m_inModel = true;
    // Model space is a range of items as well. Its start is taken after endBlock(), which may
    // still append a pending polyline; finish() sets the count.
    m_g.modelFirst = static_cast<quint32>(m_g.items.size());
}

void GeometryBuilder::finish()
{
    // The pending polyline goes first, since it adds items that the counts below must include.
    endSequence();
    endBlock();
    if (m_inModel)
        m_g.modelCount = static_cast<quint32>(m_g.items.size()) - m_g.modelFirst;
    m_inModel = false;
    if (m_inPaper)
        m_g.paperCount = static_cast<quint32>(m_g.items.size()) - m_g.paperFirst;
    m_inPaper = false;
    finishLayouts();
    // Inserts are resolved only now because a block may be defined after the insert that names it.
    // Names compare without case, and of two blocks with the same name the later one wins.
    QHash<QString, qint32> byName;
    for (size_t i = 0; i < m_g.blocks.size(); ++i)
        byName.insert(m_g.blocks[i].name.toUpper(), static_cast<qint32>(i));
    // m_insertItems and m_insertBlocks run in parallel: entry i of one is the item, of the other
    // the block name it wants. A name without a block gives ref -1.
    for (size_t i = 0; i < m_insertItems.size(); ++i)
        m_g.items[m_insertItems[i]].ref = byName.value(m_insertBlocks[i].toUpper(), -1);
    m_insertBlocks.clear();
    m_insertItems.clear();
    finishAnnotations(); // after the names: what is still unresolved has no block
}

GeometryBuilder::Style GeometryBuilder::styleOf(Groups g)
{
    Style s;
    // Each property is set only if its group is present; otherwise the default of Style stays.
    if (const Group* layer = find(g, 8))
        s.layer = layerIndex(layer->value);
    // The sign is dropped here, unlike in layer(), where it means off. The range goes up to 256,
    // which in DXF means by layer, and 0 means by block.
    if (const Group* aci = find(g, 62))
        s.color = std::abs(clampInt<int>(integer(aci->value), -256, 256));
    if (const Group* rgb = find(g, 420))
        s.color = kTrueColor | static_cast<qint32>(integer(rgb->value) & 0xffffff);
    if (const Group* lw = find(g, 370))
        s.lineweight = clampInt<qint16>(integer(lw->value), -3, 211);
    if (const Group* linetype = find(g, 6))
        s.linetype = linetypeIndex(linetype->value, true);
    if (const Group* scale = find(g, 48))
        s.linetypeScale = scaleIndex(number(scale->value));
    return s;
}

// The item covers the numbers from m_start to the end of the list. Callers must therefore set
// m_start before appending, and append everything before calling this.
void GeometryBuilder::push(Kind kind, const Style& style, quint8 flags)
{
    Item item;
    item.kind = kind;
    item.flags = flags;
    item.color = style.color;
    item.layer = style.layer;
    item.lineweight = style.lineweight;
    item.linetype = style.linetype;
    item.linetypeScale = style.linetypeScale;
    item.first = m_start;
    item.count = static_cast<quint32>(m_g.numbers.size()) - m_start;
    m_g.items.push_back(item);
}

std::map<QString, int>& GeometryBuilder::unknownTypesHere(std::string_view type)
{
    // Paper space (the active layout's entities, the other layouts' blocks,
    // every viewport) is no part of a model space plot.
    const bool paper = m_inPaper || type.starts_with("VIEWPORT")
                       || (m_block >= 0
                           && m_g.blocks[static_cast<size_t>(m_block)].name.startsWith(QLatin1String("*Paper_Space"),
                                                                                       Qt::CaseInsensitive));
    return paper ? m_g.paperUnknownTypes : m_g.unknownTypes;
}

void GeometryBuilder::unknown(std::string_view type)
{
    ++m_g.unknownCount;
    ++unknownTypesHere(type)[m_decode(type)];
}

void GeometryBuilder::endSequence()
{
    if (m_polyline)
        flushPolyline();
}

void GeometryBuilder::entity(std::string_view type, Groups g, int entity, int attribute)
{
    // VERTEX and SEQEND belong to the open polyline and must be handled before the endSequence()
    // below, which would close it. A vertex with no polyline open is dropped.
    if (type == "VERTEX") {
        if (m_polyline)
            vertex(g);
        return;
    }
    if (type == "SEQEND") {
        endSequence();
        return;
    }
    // Any other entity ends the polyline, so one without a SEQEND is still drawn. This has to
    // precede setting m_start, because flushing appends numbers of its own.
    endSequence();
    if (type == "VIEWPORT") {
        viewport(g); // paper space only: model space has none
        return;
    }
    // An invisible POLYLINE returns here without opening m_polyline, so the vertices that follow
    // it are dropped too.
    if (intOf(g, 60) == 1)
        return; // invisible
    m_start = static_cast<quint32>(m_g.numbers.size());
    if (type == "LINE") line(g);
    else if (type == "CIRCLE") circle(g, false);
    else if (type == "ARC") circle(g, true);
    else if (type == "ELLIPSE") ellipse(g);
    else if (type == "LWPOLYLINE") lwpolyline(g);
    else if (type == "POLYLINE") polyline(g);
    else if (type == "SPLINE") spline(g);
    else if (type == "POINT") point(g);
    else if (type == "SOLID" || type == "TRACE") quad(g, true);
    else if (type == "3DFACE") quad(g, false);
    else if (type == "TEXT") text(g, false, -1, -1);
    else if (type == "ATTRIB") text(g, true, entity, attribute);
    else if (type == "ATTDEF") attdef(g);
    else if (type == "MTEXT") mtext(g);
    else if (type == "INSERT") insert(g, "2");
    else if (type == "HATCH") hatch(g);
    else if (type == "LEADER") leader(g);
    else if (!otherEntity(type, g)) unknown(type);
}

void GeometryBuilder::line(Groups g)
{
    auto& n = m_g.numbers;
    // The layout of Kind::Polyline is x, y, bulge for each vertex and one width at the end. Here
    // that makes two vertices without bulge and width 0: seven numbers.
    put(n, {num(g, 10), num(g, 20), 0, num(g, 11), num(g, 21), 0, 0});
    push(Kind::Polyline, styleOf(g));
}

void GeometryBuilder::circle(Groups g, bool arc)
{
    const Ocs ocs = ocsOf(g);
    const double r = num(g, 40);
    const auto c = ocs.point(num(g, 10), num(g, 20), num(g, 30));
    // The circle is stored as a centre and two radius vectors, so a point on it is c + u cos t + v
    // sin t. Mapping u and v through the OCS lets a tilted or mirrored circle come out as an
    // ellipse or a reversed arc without a case of its own.
    const auto u = ocs.vector(r, 0);
    const auto v = ocs.vector(0, r);
    double t0 = arc ? num(g, 50) * kDeg : 0;
    double t1 = arc ? num(g, 51) * kDeg : 2 * kPi;
    sweep(t0, t1);
    put(m_g.numbers, {c[0], c[1], u[0], u[1], v[0], v[1], t0, t1});
    push(Kind::Conic, styleOf(g));
}

void GeometryBuilder::ellipse(Groups g)
{
    // Centre and major axis of an ellipse are in world coordinates, so they do not go through the
    // OCS. The extrusion only serves to find the direction of the minor axis.
    const double n[3] = {num(g, 210, 0), num(g, 220, 0), num(g, 230, 1)};
    const double m[3] = {num(g, 11), num(g, 21), num(g, 31)};
    const double ratio = num(g, 40, 1);
    // Minor axis: ratio × (extrusion × major).
    const double minor[3] = {n[1] * m[2] - n[2] * m[1], n[2] * m[0] - n[0] * m[2], n[0] * m[1] - n[1] * m[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Dividing by the extrusion's length keeps a vector that is not of unit length from stretching
    // the minor axis. With extrusion (0,0,1), major axis (4,0,0) and ratio 0.5 the cross product
    // is (0,4,0) and the minor axis (0,2).
    const double k = len > 0 ? ratio / len : ratio;
    double t0 = num(g, 41, 0);
    double t1 = num(g, 42, 2 * kPi);
    sweep(t0, t1);
    put(m_g.numbers, {num(g, 10), num(g, 20), m[0], m[1], minor[0] * k, minor[1] * k, t0, t1});
    push(Kind::Conic, styleOf(g));
}

namespace {

// The one width every drawn segment has at both ends; none when they differ.
std::optional<double> uniformWidth(const std::vector<double>& widths, bool closed)
{
    const size_t count = widths.size() / 2;
    // Vertex i's widths belong to the segment leaving it, so the last vertex counts only when the
    // polyline is closed. The widths 2 2, 2 2, 0 0 give 2 when open and none when closed.
    const size_t segments = count < 2 ? 0 : closed ? count : count - 1;
    const double w = widths.empty() ? 0 : widths[0];
    for (size_t i = 0; i < segments; ++i) {
        if (widths[2 * i] != w || widths[2 * i + 1] != w)
            return std::nullopt;
    }
    return w;
}

// Vertices in OCS with their bulges, mapped to the world: bulges keep their
// sense under a mirror; a tilted plane flattens its arcs first.
void emitPolyline(QList<double>& out, const Ocs& ocs, double elevation, const std::vector<double>& xyb,
                  bool closed)
{
    const size_t count = xyb.size() / 3;
    const double sense = ocs.mirrored() ? -1 : 1;
    for (size_t i = 0; i < count; ++i) {
        const double* v = &xyb[3 * i];
        const auto p = ocs.point(v[0], v[1], elevation);
        if (ocs.flat() || v[2] == 0) {
            put(out, {p[0], p[1], ocs.flat() ? v[2] * sense : 0});
            continue;
        }
        put(out, {p[0], p[1], 0});
        // No segment leaves the last vertex of an open polyline, so its bulge draws nothing.
        if (i + 1 == count && !closed)
            break;
        const double* w = &xyb[3 * ((i + 1) % count)];
        const double dx = w[0] - v[0], dy = w[1] - v[1];
        const double chord = std::hypot(dx, dy);
        // Two vertices at the same place have no arc between them, and the centre below would
        // divide by zero.
        if (chord == 0)
            continue;
        // The bulge is the tangent of a quarter of the arc's angle. From (0,0) to (2,0) with bulge
        // 1, theta is pi, r is 1 and the centre is (1,0); the arc starts at angle pi and passes
        // (1,-1). A negative bulge makes theta and r negative, which moves the centre to the other
        // side, hence fabs(r) further down.
        const double theta = 4 * std::atan(v[2]);
        const double r = chord / (2 * std::sin(theta / 2));
        const double mx = (v[0] + w[0]) / 2, my = (v[1] + w[1]) / 2;
        const double h = r * std::cos(theta / 2);
        const double cx = mx - dy / chord * h, cy = my + dx / chord * h;
        const double a = std::atan2(v[1] - cy, v[0] - cx);
        // 72 steps to a full circle, 5 degrees each, and at least 2: a half circle gets 36. The
        // loop writes only the points between; the end point comes from the next vertex.
        const int steps = clampInt<int>(std::fabs(theta) / (2 * kPi) * 72, 2, 720);
        for (int s = 1; s < steps; ++s) {
            const double t = a + theta * s / steps;
            const auto q = ocs.point(cx + std::fabs(r) * std::cos(t), cy + std::fabs(r) * std::sin(t), elevation);
            put(out, {q[0], q[1], 0});
        }
    }
}

} // namespace

void GeometryBuilder::lwpolyline(Groups g)
{
    std::vector<double> xyb;
    std::vector<double> widths;
    for (const Group& x : g) {
        // Group 10 starts a vertex and the groups after it fill in that last vertex, so their
        // order in the record matters. What comes before the first group 10 is no vertex data and
        // is skipped.
        if (x.code == 10) {
            put(xyb, {number(x.value), 0, 0});
            put(widths, {0, 0});
        } else if (xyb.empty()) {
            continue;
        } else if (x.code == 20) {
            xyb[xyb.size() - 2] = number(x.value);
        } else if (x.code == 42) {
            xyb.back() = number(x.value);
        } else if (x.code == 40) {
            widths[widths.size() - 2] = number(x.value);
        } else if (x.code == 41) {
            widths.back() = number(x.value);
        }
    }
    const long long flags = intOf(g, 70);
    const bool closed = (flags & 1) != 0;
    const quint8 itemFlags = (closed ? Closed : 0) | ((flags & 128) ? LinetypeGeneration : 0);
    // A constant width (43) wins over the vertices' widths.
    const double constant = num(g, 43);
    const std::optional<double> width = constant != 0 ? std::optional(constant) : uniformWidth(widths, closed);
    if (!width) {
        taperedPolyline(styleOf(g), ocsOf(g), num(g, 38), xyb, widths, closed, itemFlags);
        return;
    }
    emitPolyline(m_g.numbers, ocsOf(g), num(g, 38), xyb, closed);
    m_g.numbers.push_back(*width);
    push(Kind::Polyline, styleOf(g), itemFlags);
}

void GeometryBuilder::taperedPolyline(const Style& style, const Ocs& ocs, double elevation,
                                      const std::vector<double>& xyb, const std::vector<double>& widths, bool closed,
                                      quint8 flags)
{
    // The bands for the segments that have width come first; banded tells for each segment whether
    // it got one. The rest is drawn below as lines of width 0.
    const std::vector<bool> banded = widthBands(style, ocs, elevation, xyb, widths, closed);
    const size_t segments = banded.size(), count = xyb.size() / 3;
    // The runs of segments without a band, as plain polylines; a closed
    // one's run may go on over its first vertex.
    const auto firstBand = std::find(banded.begin(), banded.end(), true);
    // Starting just after a band keeps a run over vertex 0 in one piece. With four segments and a
    // band on segment 1 the order is 2, 3, 0, 1, which gives one run over the vertices 2, 3, 0, 1.
    const size_t begin = closed && firstBand != banded.end() ? size_t(firstBand - banded.begin()) + 1 : 0;
    std::vector<double> run;
    auto flush = [&] {
        if (run.size() >= 6) {
            // The last vertex was copied with the bulge of the segment that leaves it, which is
            // not part of this run.
            run[run.size() - 1] = 0;
            // Each run is an item of its own, so its start is taken anew after the bands and the
            // earlier runs.
            m_start = static_cast<quint32>(m_g.numbers.size());
            emitPolyline(m_g.numbers, ocs, elevation, run, false);
            m_g.numbers.push_back(0);
            // The Closed flag is left out because a run is open. If no segment has a band, a
            // closed outline still closes, since its run ends with a copy of vertex 0.
            push(Kind::Polyline, style, flags & LinetypeGeneration);
        }
        run.clear();
    };
    for (size_t k = 0; k < segments; ++k) {
        const size_t s = (begin + k) % segments;
        if (banded[s]) {
            flush();
            continue;
        }
        if (run.empty())
            run.insert(run.end(), xyb.begin() + std::ptrdiff_t(3 * s), xyb.begin() + std::ptrdiff_t(3 * s + 3));
        const size_t next = (s + 1) % count;
        run.insert(run.end(), xyb.begin() + std::ptrdiff_t(3 * next), xyb.begin() + std::ptrdiff_t(3 * next + 3));
    }
    flush();
}

void GeometryBuilder::polyline(Groups g)
{
    m_polyline = std::make_unique<OpenPolyline>();
    OpenPolyline& p = *m_polyline;
    p.style = styleOf(g);
    p.ocs = ocsOf(g);
    p.elevation = num(g, 30);
    p.width = num(g, 40);
    p.endWidth = num(g, 41);
    const long long flags = intOf(g, 70);
    p.closed = (flags & 1) != 0;
    p.generation = (flags & 128) != 0;
    p.world = (flags & 8) != 0;
    // A polyface (64) counts as a mesh too, so flushPolyline() has to test polyface first.
    p.mesh = (flags & (16 | 64)) != 0;
    p.polyface = (flags & 64) != 0;
    p.m = intOf(g, 71);
    p.n = intOf(g, 72);
    if ((flags & 4) && intOf(g, 75) != 0) { // a smoothed surface: its fitted vertices are drawn
        p.smoothM = intOf(g, 73);
        p.smoothN = intOf(g, 74);
    }
    p.mClosed = (flags & 1) != 0;
    p.nClosed = (flags & 32) != 0;
}

void GeometryBuilder::vertex(Groups g)
{
    OpenPolyline& p = *m_polyline;
    const long long flags = intOf(g, 70);
    // Face records come as VERTEX entities too but carry indices instead of a position. They must
    // stay out of xyb, or the numbering of the real vertices would shift.
    if ((flags & 128) && !(flags & 64)) { // a polyface's face record
        if (p.polyface) {
            for (int code = 71; code <= 74; ++code)
                p.faces.push_back(clampInt<qint32>(intOf(g, code), -(1 << 30), 1 << 30));
        }
        return;
    }
    if (flags & 16)
        return; // spline frame points draw nothing
    p.xyb.insert(p.xyb.end(), {num(g, 10), num(g, 20), num(g, 42)});
    // A vertex without its own widths takes the header's, so widths gets two values for each
    // vertex in xyb.
    p.widths.insert(p.widths.end(), {num(g, 40, p.width), num(g, 41, p.endWidth)});
}

void GeometryBuilder::flushPolyline()
{
    // Moving the polyline out leaves m_polyline empty, which marks the sequence as ended.
    const auto p = std::move(m_polyline);
    if (p->polyface) {
        polyfaceMesh(p->style, p->xyb, p->faces);
        return;
    }
    if (p->mesh) {
        const long long count = static_cast<long long>(p->xyb.size() / 3);
        // The smoothed counts hold only if they match the vertices kept: 6 by 6 needs exactly 36.
        // Otherwise the plain M and N are used.
        const bool smooth = p->smoothM > 0 && p->smoothN > 0 && p->smoothM * p->smoothN == count;
        polygonMesh(p->style, p->xyb, smooth ? p->smoothM : p->m, smooth ? p->smoothN : p->n, p->mClosed, p->nClosed);
        return;
    }
    const quint8 flags = (p->closed ? Closed : 0) | (p->generation ? LinetypeGeneration : 0);
    // A 3D polyline has the header's width throughout and never goes the tapered way.
    const std::optional<double> width = p->world ? std::optional(p->width) : uniformWidth(p->widths, p->closed);
    if (!width) {
        taperedPolyline(p->style, p->ocs, p->elevation, p->xyb, p->widths, p->closed, flags);
        return;
    }
    m_start = static_cast<quint32>(m_g.numbers.size());
    emitPolyline(m_g.numbers, p->world ? Ocs() : p->ocs, p->world ? 0 : p->elevation, p->xyb, p->closed);
    m_g.numbers.push_back(*width);
    push(Kind::Polyline, p->style, flags);
}

void GeometryBuilder::spline(Groups g)
{
    // Flattened when read, not per plot: within 1/4000 of the spline's own
    // size, which is finer than any plot of the whole drawing needs.
    nurbs::Curve curve;
    // A degree above the limit is cut to one past it, so it stays recognisable as too high instead
    // of passing for a valid one.
    curve.degree = clampInt<int>(intOf(g, 71, 3), 0, nurbs::kMaxDegree + 1);
    const long long flags = intOf(g, 70);
    curve.periodic = (flags & 2) != 0;
    std::vector<nurbs::Point> fit;
    for (const Group& x : g) {
        if (x.code == 40)
            curve.knots.push_back(number(x.value));
        else if (x.code == 41)
            curve.weights.push_back(number(x.value));
        else if (x.code == 10)
            curve.controls.push_back({number(x.value), 0});
        else if (x.code == 20 && !curve.controls.empty())
            curve.controls.back()[1] = number(x.value);
        else if (x.code == 11)
            fit.push_back({number(x.value), 0});
        else if (x.code == 21 && !fit.empty())
            fit.back()[1] = number(x.value);
    }
    // Fit points count only when there are no control points. The curve through them then replaces
    // the whole curve, with the degree and knots read above.
    if (curve.controls.empty())
        curve = nurbs::throughPoints(fit);
    // The tolerance is taken after that replacement, so that it is measured on the curve that gets
    // flattened.
    const auto flat = nurbs::flatten(curve, nurbs::relativeTolerance(curve.controls, 4000));
    if (flat.points.empty()) {
        unknown("SPLINE (unreadable)");
        return;
    }
    auto& n = m_g.numbers;
    for (const auto& p : flat.points)
        put(n, {p[0], p[1], 0});
    n.push_back(0);
    // The flag alone is not enough: if the flattened ends do not meet exactly, the curve stays
    // open and no extra edge is drawn between them.
    const bool closed = (flags & 1) && flat.points.front() == flat.points.back();
    // One curve: its linetype runs on along it, whatever its points.
    push(Kind::Polyline, styleOf(g), (closed ? Closed : 0) | LinetypeGeneration);
}

void GeometryBuilder::point(Groups g)
{
    put(m_g.numbers, {num(g, 10), num(g, 20)});
    push(Kind::Point, styleOf(g));
}

void GeometryBuilder::quad(Groups g, bool filled)
{
    // SOLID and TRACE give their corners in OCS, 3DFACE in world coordinates, for which a default
    // Ocs is used.
    const Ocs ocs = filled ? ocsOf(g) : Ocs();
    std::array<std::array<double, 2>, 4> c;
    for (int i = 0; i < 4; ++i)
        c[static_cast<size_t>(i)] = ocs.point(num(g, 10 + i), num(g, 20 + i), num(g, 30 + i));
    // Without a fourth corner the third is repeated, which the filled case below recognises as a
    // triangle.
    if (!find(g, 13))
        c[3] = c[2];
    auto& n = m_g.numbers;
    if (filled) {
        // Corners come as 1 2 4 3 around the outline.
        const bool triangle = c[2] == c[3];
        // The numbers are one outline, its corner count, then the corners. A unit square given as
        // (0,0) (1,0) (0,1) (1,1) is written as (0,0) (1,0) (1,1) (0,1); in the given order its
        // sides would cross.
        put(n, {1, triangle ? 3.0 : 4.0, c[0][0], c[0][1], c[1][0], c[1][1], c[3][0], c[3][1]});
        if (!triangle)
            put(n, {c[2][0], c[2][1]});
        push(Kind::Fill, styleOf(g));
        return;
    }
    // The corners of a 3DFACE already run around the outline, so they are written in order. A
    // triangle keeps its doubled corner as an edge of no length.
    for (const auto& p : c)
        put(n, {p[0], p[1], 0});
    n.push_back(0);
    push(Kind::Polyline, styleOf(g), Closed);
}

} // namespace dxf
