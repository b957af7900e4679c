// Annotations: dimensions, leaders, multileaders and tables. Dimensions and
// tables draw through the anonymous blocks the file keeps for them; a
// DIMENSION saved without its block is drawn from its definition points and
// its dimension style once the whole file is read (finish()), since only
// then is it known that no block of that name comes.

#include "dimensionsketch.h"
#include "groupvalues.h"
#include "nurbs.h"

#include <QHash>

#include <array>
#include <limits>
#include <string>

namespace dxf {

using annot::DimStyle;
using annot::Vec;
using annot::kLargest;

namespace {

// A leader drawn as a spline: a curve through its vertices, flattened.
std::vector<Vec> splineThrough(const std::vector<Vec>& vertices)
{
    // Two points or fewer define no curve, so they stay a straight line.
    if (vertices.size() < 3)
        return vertices;
    std::vector<nurbs::Point> fit;
    for (const Vec& v : vertices)
        fit.push_back({v.x, v.y});
    const nurbs::Curve curve = nurbs::throughPoints(fit);
    const auto flat = nurbs::flatten(curve, nurbs::relativeTolerance(curve.controls, 4000));
    if (flat.points.empty())
        return vertices;
    std::vector<Vec> out;
    for (const auto& p : flat.points)
        out.push_back({p[0], p[1]});
    return out;
}

// Ties a header variable to the group code that DimStyle::set() takes for the same setting, so
// header values and style table entries go through the same code.
struct HeaderVariable
{
    const char* name;
    int code;
};
constexpr HeaderVariable kHeaderVariables[] = {
    {"$DIMSCALE", 40}, {"$DIMASZ", 41}, {"$DIMEXO", 42}, {"$DIMEXE", 44}, {"$DIMRND", 45}, {"$DIMDLE", 46},
    {"$DIMTXT", 140}, {"$DIMTSZ", 142}, {"$DIMLFAC", 144}, {"$DIMGAP", 147}, {"$DIMTAD", 77}, {"$DIMZIN", 78},
    {"$DIMDEC", 271}, {"$DIMADEC", 179}, {"$DIMAZIN", 79}, {"$DIMDSEP", 278}, {"$DIMSE1", 75}, {"$DIMSE2", 76},
    {"$DIMCLRD", 176}, {"$DIMCLRE", 177}, {"$DIMCLRT", 178},
}; // not $DIMPOST: the header is read before the code page that decodes its text is known

} // namespace

// What the builder remembers about annotations while the file is read: the styles to draw them
// with, and the references whose blocks finishAnnotations() has to settle. Items are kept by
// index, not by pointer, because m_g.items grows in the meantime.
struct GeometryBuilder::Annotations
{
    DimStyle header; // $DIM variables: for dimensions whose style the table lacks
    QHash<QString, DimStyle> styles; // upper case
    QHash<QString, qint32> blockNames; // upper case, of blocks[0, blocksSeen)
    size_t blocksSeen = 0;
    struct Pending // a reference whose block was not read before it
    {
        quint32 item;
        std::string type; // as the not-drawn list names it when no block comes
        std::unique_ptr<AnnotationSketch> sketch; // a DIMENSION drawn without its block
    };
    std::vector<Pending> pending;
    struct ByHandle
    {
        quint32 item;
        quint64 handle;
        bool arrow; // an arrowhead: the closed filled one when no block has the handle
    };
    std::vector<ByHandle> byHandle; // blocks named by their BLOCK_RECORD

    // Looks for the named style first; only an empty name falls back to STANDARD. A name the table
    // lacks goes straight to the header values. The result refers to stored data, so callers copy
    // it before they apply an entity's overrides.
    const DimStyle& style(const QString& name) const
    {
        if (const auto it = styles.constFind(name.toUpper()); it != styles.cend())
            return it.value();
        if (name.isEmpty()) {
            if (const auto it = styles.constFind(QStringLiteral("STANDARD")); it != styles.cend())
                return it.value();
        }
        return header;
    }
};

// Lives in this file because Annotations is a complete type only here.
void GeometryBuilder::AnnotationsDelete::operator()(Annotations* a) const
{
    delete a;
}

// Creates the state on first use, so finishAnnotations() has nothing to do for a drawing that
// never needed it.
GeometryBuilder::Annotations& GeometryBuilder::annotations()
{
    if (!m_annotations)
        m_annotations.reset(new Annotations);
    return *m_annotations;
}

// Stores one $DIM header variable in the fallback style; names missing from kHeaderVariables are
// ignored.
void GeometryBuilder::dimensionVariable(std::string_view name, std::string_view raw)
{
    name = trimmed(name);
    for (const auto& v : kHeaderVariables) {
        if (name == v.name) {
            annotations().header.set(v.code, raw, m_decode);
            return;
        }
    }
}

// Reads one dimension style table entry. It starts from the DimStyle defaults, not from the header
// values, and a later entry of the same name, in either case, replaces the earlier one. An entry
// without a name cannot be looked up and is dropped.
void GeometryBuilder::dimensionStyle(Groups g)
{
    const Group* name = find(g, 2);
    if (!name)
        return;
    DimStyle s;
    for (const Group& x : g) {
        if (x.code != 2 && x.code != 5 && x.code != 105) // 5 is DIMBLK in R12, a handle later
            s.set(x.code, x.value, m_decode);
    }
    annotations().styles.insert(m_decode(trimmed(name->value)).toUpper(), std::move(s));
}

namespace {

// Reads the point whose x is in group code, y in code + 10 and z in code + 20, so 13 reads 13, 23
// and 33. The z value only matters when an Ocs is given, since the conversion can carry it into x
// and y; the result is always flat.
Vec pointOf(Groups g, int code, const Ocs* ocs = nullptr)
{
    const double x = num(g, code), y = num(g, code + 10), z = num(g, code + 20);
    if (!ocs)
        return {x, y};
    const auto p = ocs->point(x, y, z);
    return {p[0], p[1]};
}

} // namespace

// True means the type belongs here, even if nothing was drawn for it, as for a multileader with
// invisible leaders and no content.
bool GeometryBuilder::annotation(std::string_view type, Groups g)
{
    if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION")
        dimension(type, g);
    else if (type == "ACAD_TABLE")
        table(g);
    else if (type == "MULTILEADER" || type == "MLEADER")
        multileader(g);
    else
        return false;
    return true;
}

// Turns a sketch into items: lines, fills, arrowhead inserts, then texts. For each one m_start is
// set to the end of the number list before its numbers go in, because a single sketch yields many
// items. textStyle is an index into m_g.styles, or -1 for none.
void GeometryBuilder::emit(const AnnotationSketch& sketch, const Style& style, qint32 textStyle)
{
    auto& n = m_g.numbers;
    // Points far out of range (1e308 read from a file, then doubled) draw nothing.
    const auto finite = [](Vec p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    // A part that is by block keeps the colour or weight of the style passed in; any other value
    // replaces it.
    const auto styled = [&style](qint32 color, qint16 weight) {
        Style s = style;
        if (color != kByBlock)
            s.color = color;
        if (weight != kLwByBlock)
            s.lineweight = weight;
        return s;
    };
    // One bad point drops the whole line, not just that point, so no segment joins vertices that
    // were not neighbours.
    for (const auto& line : sketch.lines) {
        if (line.points.size() < 2 || !std::all_of(line.points.begin(), line.points.end(), finite))
            continue;
        m_start = static_cast<quint32>(n.size());
        for (const Vec& p : line.points)
            put(n, {p.x, p.y, 0});
        n.push_back(0);
        push(Kind::Polyline, styled(line.color, line.weight));
    }
    for (const auto& fill : sketch.fills) {
        if (!std::all_of(fill.corners.begin(), fill.corners.end(), finite))
            continue;
        m_start = static_cast<quint32>(n.size());
        put(n, {1, 3});
        for (const Vec& p : fill.corners)
            put(n, {p.x, p.y});
        push(Kind::Fill, styled(fill.color, kLwByBlock));
    }
    for (const auto& arrow : sketch.arrowBlocks) {
        if (!finite(arrow.tip))
            continue;
        m_start = static_cast<quint32>(n.size());
        // Scale and rotation as the images of the block's x and y axes. With size 2.5 and
        // direction (0, 1) the four numbers are 0, 2.5, -2.5, 0: the block's x axis points up and
        // its y axis to the left.
        const double s = arrow.size, c = arrow.direction.x, d = arrow.direction.y;
        put(n, {arrow.tip.x, arrow.tip.y, c * s, d * s, -d * s, c * s, 1, 1, 0, 0, 0, 0});
        push(Kind::Insert, styled(arrow.color, kLwByBlock));
        // The insert has no block yet: the handle is looked up in finishAnnotations(), when all
        // blocks are known.
        annotations().byHandle.push_back({static_cast<quint32>(m_g.items.size() - 1), arrow.block, true});
    }
    const TextStyle* ts = textStyle >= 0 ? &m_g.styles[static_cast<size_t>(textStyle)] : nullptr;
    for (const auto& label : sketch.labels) {
        if (!finite(label.at) || !std::isfinite(label.rotationDeg))
            continue;
        m_start = static_cast<quint32>(n.size());
        // A text style with a fixed height overrides the height the sketch asks for.
        const double height = ts && ts->height > 0 ? ts->height : label.height;
        // Centred on its point, as a dimension's text middle point says.
        put(n, {label.at.x, label.at.y, height, label.rotationDeg, ts ? ts->widthFactor : 1, 1, 2, -1, -1});
        push(Kind::Text, styled(label.color, kLwByBlock));
        Item& item = m_g.items.back();
        item.style = textStyle;
        // Taken before the text is appended, so it is the index the text is about to get.
        item.ref = static_cast<qint32>(m_g.texts.size());
        m_g.texts.push_back(label.text);
    }
}

// Pushes the reference to the dimension's block first. If that block has not been read yet, the
// dimension also goes on the pending list, with a sketch where one can be made; the sketch is used
// only if the reference still has no block at the end.
void GeometryBuilder::dimension(std::string_view type, Groups g)
{
    Annotations& a = annotations();
    const Ocs ocs = ocsOf(g);
    const Group* name = find(g, 2);
    const QString blockName = name ? m_decode(trimmed(name->value)) : QString();
    // The block is drawn where it stands, moved by the clone insertion point.
    const Vec at = find(g, 12) ? pointOf(g, 12, &ocs) : Vec{};
    put(m_g.numbers, {at.x, at.y, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0});
    push(Kind::Insert, styleOf(g));
    const auto item = static_cast<quint32>(m_g.items.size() - 1);
    if (!blockName.isEmpty()) {
        // The two lists run in parallel: the item at one position refers to the block name at the
        // same position in the other.
        m_insertItems.push_back(item);
        m_insertBlocks.push_back(blockName);
        // Catches up with the blocks read since the last dimension, so each block name is entered
        // once however many dimensions follow.
        for (; a.blocksSeen < m_g.blocks.size(); ++a.blocksSeen)
            a.blockNames.insert(m_g.blocks[a.blocksSeen].name.toUpper(), static_cast<qint32>(a.blocksSeen));
        // The block is already there, so the work of sketching is saved.
        if (a.blockNames.contains(blockName.toUpper()))
            return;
    }
    // No block read so far: keep how to draw it without one.
    Annotations::Pending p{item, std::string(type) + " without its block", nullptr};
    if (type == "DIMENSION") {
        annot::DimensionInput in;
        const long long flags = intOf(g, 70);
        // The low three bits hold the kind and the others are flags. A value of 102 (64 + 32 + 6)
        // gives type 6 with xOrdinate set.
        in.type = static_cast<int>(flags & 7);
        in.xOrdinate = (flags & 64) != 0;
        // Points 11 and 16 are converted from the entity's own coordinate system; 10, 13, 14 and
        // 15 are used as they stand.
        in.p10 = pointOf(g, 10);
        in.has11 = find(g, 11) != nullptr;
        in.p11 = pointOf(g, 11, &ocs);
        in.p13 = pointOf(g, 13);
        in.p14 = pointOf(g, 14);
        in.p15 = pointOf(g, 15);
        in.p16 = pointOf(g, 16, &ocs);
        // The angle goes over in radians, whereas textRotation below stays in degrees.
        in.angle = num(g, 50) * kDeg;
        in.textRotation = num(g, 53);
        // A rotation of 0 counts as not given, so an explicit 0 and a missing group 53 act alike.
        in.hasTextRotation = in.textRotation != 0;
        if (const Group* text = find(g, 1))
            in.text = m_decode(text->value);
        const Group* styleName = find(g, 3);
        // A copy, because the overrides stored with this dimension must not reach others of the
        // same style.
        DimStyle st = a.style(styleName ? m_decode(trimmed(styleName->value)) : QString());
        st.override(g, m_decode);
        auto sketch = std::make_unique<AnnotationSketch>();
        // When no sketch can be made, p.sketch stays null and the text naming the kind is what
        // gets reported.
        if (annot::sketchDimension(in, st, st.text * st.s(), *sketch))
            p.sketch = std::move(sketch);
        else
            p.type = "DIMENSION (kind " + std::to_string(in.type) + ") without its block";
    }
    // Also reached with no sketch, as for ARC_DIMENSION: the entry is then only there to report
    // the missing block.
    a.pending.push_back(std::move(p));
}

void GeometryBuilder::table(Groups g)
{
    // The block and its insertion point are in the AcDbBlockReference
    // subclass; the table's cells further on use group 2 and 10 too.
    Groups ref = g;
    // Narrows the search to the groups between the first AcDbBlockReference marker and the next
    // group 100. With the marker at index 4 and the next one at 9, ref covers indices 5 to 8.
    // Without a marker the whole entity is searched.
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].code == 100 && trimmed(g[i].value) == "AcDbBlockReference") {
            size_t end = i + 1;
            while (end < g.size() && g[end].code != 100)
                ++end;
            ref = g.subspan(i + 1, end - i - 1);
            break;
        }
    }
    const Group* name = find(ref, 2);
    // Without a block name there is nothing to refer to, so the table is reported at once and no
    // insert is made.
    if (!name) {
        unknown("ACAD_TABLE");
        return;
    }
    const Ocs ocs = ocsOf(g);
    const Vec at = pointOf(ref, 10, &ocs);
    put(m_g.numbers, {at.x, at.y, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0});
    push(Kind::Insert, styleOf(g));
    const auto item = static_cast<quint32>(m_g.items.size() - 1);
    m_insertItems.push_back(item);
    m_insertBlocks.push_back(m_decode(trimmed(name->value)));
    // The sketch is null: a table whose block never comes is reported, not drawn.
    annotations().pending.push_back({item, "ACAD_TABLE without its block", nullptr});
}

// Draws a LEADER at once from its vertices, style and overrides; unlike a dimension it waits for
// no block of its own, only its arrowhead may.
void GeometryBuilder::leader(Groups g)
{
    std::vector<Vec> vertices;
    // The vertex groups repeat, so they are walked in file order: each 10 opens a vertex and the
    // 20 after it fills in y. A 20 before the first 10 is ignored.
    for (const Group& x : g) {
        if (x.code == 10)
            vertices.push_back({number(x.value), 0});
        else if (x.code == 20 && !vertices.empty())
            vertices.back().y = number(x.value);
    }
    if (vertices.empty())
        return;
    const Group* styleName = find(g, 3);
    DimStyle st = annotations().style(styleName ? m_decode(trimmed(styleName->value)) : QString());
    st.override(g, m_decode);
    // A hook line to text beside the last vertex (text annotation, DIMTAD on).
    const double textWidth = num(g, 41);
    // A missing group 73 reads as 3, which means no hook line.
    if (intOf(g, 73, 3) == 0 && intOf(g, 75) != 0 && st.above != 0 && textWidth > 0) {
        Vec hook{num(g, 211, 1), num(g, 221, 0)};
        // Group 74 turns the hook round. From a last vertex (10, 5) with direction (1, 0) and a
        // hook 3 long, a value of 1 adds the vertex (7, 5), otherwise (13, 5).
        hook = hook.unit() * (intOf(g, 74) == 1 ? -1.0 : 1.0);
        vertices.push_back(vertices.back() + hook * (st.gap * st.s() + std::min(textWidth, kLargest)));
    }
    AnnotationSketch sketch;
    sketch.line(intOf(g, 72) == 1 ? splineThrough(vertices) : vertices, st.lineColor, st.lineWeight);
    // The arrowhead sits on the first vertex and points away from the second. If the two coincide
    // there is no direction, so none is drawn. A missing group 71 counts as on.
    if (intOf(g, 71, 1) != 0 && vertices.size() >= 2 && (vertices[0] - vertices[1]).length() > 0)
        sketch.arrow(vertices[0], vertices[0] - vertices[1], st.arrow * st.s(), st.lineColor, st.ldrblk);
    emit(sketch, styleOf(g), -1);
}

namespace {

// A BLOCK_RECORD handle (hexadecimal) as a number; 0 when unreadable.
quint64 handleOf(std::string_view raw)
{
    raw = trimmed(raw);
    quint64 v = 0;
    const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v, 16);
    // The whole value must be hexadecimal digits: "1F" gives 31, but "1G" or a number beyond 64
    // bits gives 0. finishAnnotations() leaves handle 0 out of its table, so 0 matches no block.
    return ec == std::errc() && p == raw.data() + raw.size() ? v : 0;
}

// A multileader's raw colour: 0xC1 by block, 0xC0 by layer, 0xC3 ACI, 0xC2 RGB.
qint32 rawColor(long long raw, qint32 byBlock)
{
    // Keeps the low 32 bits, so a colour written as a negative number works too: -1056964608 is
    // 0xC1000000. The top byte picks the method and the rest holds the value; 0xC3000005 gives 5.
    // By block and unrecognised methods both give the caller's byBlock.
    const auto v = static_cast<quint32>(raw);
    switch (v >> 24) {
    case 0xC0: return kByLayer;
    case 0xC2: return kTrueColor | static_cast<qint32>(v & 0xffffff);
    case 0xC3: return std::clamp<qint32>(static_cast<qint32>(v & 0xff), 1, 255);
    default: return byBlock;
    }
}

// The values of one multileader as parseMLeader() collects them. The defaults stand for groups the
// entity does not have, and multileader() decides which of several competing values counts.
struct MLeader
{
    struct Line
    {
        std::vector<Vec> points;
        long long color = 0xC1000000;
        long long index = 0;
    };
    struct Leader
    {
        Vec last;
        Vec dogleg{1, 0};
        double doglegLength = 0;
        bool hasDoglegVector = false;
        bool horizontal = true;
        std::vector<Line> lines;
    };
    std::vector<Leader> leaders;
    // A negative arrowSize means the context data gave none, and the entity's own size is used
    // instead.
    double scale = 1, textHeight = 0, arrowSize = -1;
    bool hasText = false, hasBlock = false;
    QString text;
    Vec textAt, textDirection{1, 0};
    bool hasTextDirection = false;
    double textRotation = 0, textWidth = 0;
    int attachment = 1;
    long long textColor = 0xC1000000;
    quint64 blockHandle = 0;
    Vec blockAt, blockScale{1, 1};
    double blockRotation = 0;
    long long blockColor = 0xC1000000;
    // Entity-level properties, after the context data.
    int leaderType = 1;
    long long lineColor = 0xC1000000;
    long long lineWeight = kLwByBlock;
    bool hasDogleg = true;
    double entityArrowSize = 4;
    quint64 entityBlockHandle = 0;
    quint64 arrowHandle = 0;                               // 342: every line's arrowhead block
    std::vector<std::pair<long long, quint64>> arrowHeads; // 94 line index, 345 its own one

    // The first entry for the line's index wins over the common arrowhead, even if its handle is 0
    // because no 345 followed the 94.
    quint64 arrowOf(const Line& line) const
    {
        for (const auto& [index, handle] : arrowHeads) {
            if (index == line.index)
                return handle;
        }
        return arrowHandle;
    }
};

// Walks the groups once with a state for the nested section it is in, because codes change their
// meaning: 40 is the scale in the context but the dogleg length in a leader, and 304 is the text
// in the context but opens a line in a leader. Groups 300, 302 and 304 lead inwards; 305, 303 and
// 301 lead back out.
MLeader parseMLeader(Groups g, const GeometryBuilder::Decode& decode)
{
    MLeader m;
    enum class In { Entity, Context, Leader, Line } in = In::Entity;
    const auto y = [](Vec& v, double value) { v.y = value; };
    for (const Group& x : g) {
        const int c = x.code;
        // Parsed as a real number only for the codes that are used as one; the other branches read
        // x.value themselves.
        const double v = (c >= 10 && c < 60) || (c >= 110 && c < 150) ? number(x.value) : 0;
        switch (in) {
        case In::Entity:
            if (c == 300) in = In::Context;
            else if (c == 170) m.leaderType = clampInt<int>(integer(x.value));
            else if (c == 91) m.lineColor = integer(x.value);
            else if (c == 171) m.lineWeight = integer(x.value);
            else if (c == 291) m.hasDogleg = integer(x.value) != 0;
            else if (c == 42) m.entityArrowSize = v;
            else if (c == 344) m.entityBlockHandle = handleOf(x.value);
            else if (c == 342) m.arrowHandle = handleOf(x.value);
            else if (c == 94) m.arrowHeads.push_back({integer(x.value), 0});
            else if (c == 345 && !m.arrowHeads.empty()) m.arrowHeads.back().second = handleOf(x.value);
            break;
        case In::Context:
            if (c == 301) in = In::Entity;
            else if (c == 302) in = In::Leader, m.leaders.emplace_back();
            else if (c == 40) m.scale = v;
            else if (c == 41) m.textHeight = v;
            else if (c == 140) m.arrowSize = v;
            else if (c == 290) m.hasText = integer(x.value) != 0;
            else if (c == 296) m.hasBlock = integer(x.value) != 0;
            else if (c == 304) m.text = decode(x.value);
            else if (c == 12) m.textAt.x = v;
            else if (c == 22) y(m.textAt, v);
            else if (c == 13) m.textDirection.x = v, m.hasTextDirection = true;
            else if (c == 23) y(m.textDirection, v);
            else if (c == 42) m.textRotation = v;
            else if (c == 43) m.textWidth = v;
            else if (c == 171) m.attachment = clampInt<int>(integer(x.value), 1, 9);
            else if (c == 90) m.textColor = integer(x.value);
            else if (c == 341) m.blockHandle = handleOf(x.value);
            else if (c == 15) m.blockAt.x = v;
            else if (c == 25) y(m.blockAt, v);
            else if (c == 16) m.blockScale.x = v;
            else if (c == 26) y(m.blockScale, v);
            else if (c == 46) m.blockRotation = v;
            else if (c == 93) m.blockColor = integer(x.value);
            break;
        case In::Leader: {
            // This state is entered only together with emplace_back(), so there is a last leader;
            // the same holds for lines in the state below.
            MLeader::Leader& l = m.leaders.back();
            if (c == 303) in = In::Context;
            else if (c == 304 && trimmed(x.value).starts_with("LEADER_LINE")) in = In::Line, l.lines.emplace_back();
            else if (c == 10) l.last.x = v;
            else if (c == 20) y(l.last, v);
            else if (c == 11) l.dogleg.x = v;
            else if (c == 21) y(l.dogleg, v);
            else if (c == 40) l.doglegLength = v;
            else if (c == 291) l.hasDoglegVector = integer(x.value) != 0;
            else if (c == 271) l.horizontal = integer(x.value) == 0;
            break;
        }
        case In::Line: {
            MLeader::Line& line = m.leaders.back().lines.back();
            if (c == 305) in = In::Leader;
            else if (c == 10) line.points.push_back({v, 0});
            else if (c == 20 && !line.points.empty()) y(line.points.back(), v);
            else if (c == 92) line.color = integer(x.value);
            else if (c == 91) line.index = integer(x.value);
            break;
        }
        }
    }
    return m;
}

} // namespace

// Draws the content first, text or block, then gathers all leader lines and arrowheads in one
// sketch for emit(). The content carries its own colour, while the lines fall back step by step to
// the entity's.
void GeometryBuilder::multileader(Groups g)
{
    const MLeader m = parseMLeader(g, m_decode);
    const Style style = styleOf(g);
    // A scale that is missing, zero or nearly zero counts as 1, so sizes multiplied by it do not
    // vanish.
    const double scale = std::fabs(m.scale) > 1e-9 ? m.scale : 1;
    if (m.hasText && !m.text.isEmpty()) {
        Style s = style;
        s.color = rawColor(m.textColor, style.color);
        // A usable direction vector wins over the stored angle. Both are in radians here and are
        // converted to degrees for pushMText().
        const double rotation = m.hasTextDirection && m.textDirection.length() > 0 ? m.textDirection.angle()
                                                                                    : m.textRotation;
        m_start = static_cast<quint32>(m_g.numbers.size());
        // The text width is multiplied by the scale, but the height is passed as stored.
        pushMText(s, m_styleByName.value(QStringLiteral("STANDARD"), -1), m.textAt.x, m.textAt.y,
                  std::clamp(m.textHeight, 0.0, kLargest), rotation / kDeg,
                  std::clamp(m.textWidth * scale, 0.0, kLargest), m.attachment, m.text);
    } else if (m.hasBlock) {
        // The block named in the context data comes first; the entity's own handle is used only
        // when that one is 0.
        const quint64 handle = m.blockHandle ? m.blockHandle : m.entityBlockHandle;
        const double r = m.blockRotation;
        const double sx = m.blockScale.x, sy = m.blockScale.y;
        m_start = static_cast<quint32>(m_g.numbers.size());
        // Position, then the images of the block's x and y axes. A quarter turn with scales 2 and
        // 3 gives about (0, 2) and (-3, 0).
        put(m_g.numbers, {m.blockAt.x, m.blockAt.y, std::cos(r) * sx, std::sin(r) * sx, -std::sin(r) * sy,
                          std::cos(r) * sy, 1, 1, 0, 0, 0, 0});
        Style s = style;
        s.color = rawColor(m.blockColor, style.color);
        push(Kind::Insert, s);
        // The false marks block content: if its block is missing it is reported, not replaced by
        // an arrowhead.
        annotations().byHandle.push_back({static_cast<quint32>(m_g.items.size() - 1), handle, false});
    }
    // Comes after the content on purpose: text or block is still drawn when the leader lines are
    // not.
    if (m.leaderType == 0)
        return; // invisible leaders
    AnnotationSketch sketch;
    // The context's size is used as it is, the entity's is multiplied by the scale: 4 at scale 10
    // gives 40.
    const double arrow = std::clamp(m.arrowSize >= 0 ? m.arrowSize : m.entityArrowSize * scale, 0.0, kLargest);
    // Colours resolve in steps: a line that is by block takes this colour, and if this is by block
    // as well, emit() leaves the entity's colour in place.
    const qint32 lineColor = rawColor(m.lineColor, kByBlock);
    for (const MLeader::Leader& leader : m.leaders) {
        // The landing runs along the stored vector only when the file flags it as set and it has a
        // length; otherwise it runs along +x.
        const Vec dogleg = (leader.hasDoglegVector && leader.dogleg.length() > 0 ? leader.dogleg : Vec{1, 0}).unit()
                           * std::clamp(leader.doglegLength, -kLargest, kLargest);
        for (const MLeader::Line& line : leader.lines) {
            // The line's own vertices, then the leader's last point, then the landing.
            std::vector<Vec> points = line.points;
            // With a vertex (0, 0), the last point (10, 5) and a landing 2 long to the right, the
            // line runs (0, 0), (10, 5), (12, 5). For a spline, or with the dogleg switched off,
            // (10, 5) is left out and the line goes straight to (12, 5).
            if (leader.horizontal) {
                if (m.hasDogleg && m.leaderType != 2) // a spline has no landing
                    points.push_back(leader.last);
                points.push_back(leader.last + dogleg);
            } else {
                points.push_back(leader.last);
            }
            if (points.size() < 2)
                continue;
            const qint32 color = rawColor(line.color, lineColor);
            sketch.line(m.leaderType == 2 ? splineThrough(points) : points, color, kLwByBlock);
            // The arrowhead sits on the line's first vertex, facing away from the second. It is
            // taken from the unsmoothed points, so a spline's arrowhead follows its first chord.
            if ((points[1] - points[0]).length() > 0)
                sketch.arrow(points[0], points[0] - points[1], arrow, color, m.arrowOf(line));
        }
    }
    Style s = style;
    // A weight other than by block replaces the entity's, held within the given range: 500 becomes
    // 211.
    if (m.lineWeight != kLwByBlock)
        s.lineweight = clampInt<qint16>(m.lineWeight, -3, 211);
    emit(sketch, s, -1);
}

// Settles the references left open while reading. It has to run after all blocks are read and the
// names in m_insertBlocks are resolved, or dimensions that have a block would be drawn from their
// sketches. Pending entries go first because their sketches can add arrowheads to byHandle, which
// the second half then resolves.
void GeometryBuilder::finishAnnotations()
{
    if (!m_annotations)
        return;
    Annotations& a = *m_annotations;
    for (Annotations::Pending& p : a.pending) {
        Item& insert = m_g.items[p.item];
        // The reference has found its block, so any sketch kept for it is not needed.
        if (insert.ref >= 0)
            continue;
        if (!p.sketch) {
            unknown(p.type);
            continue;
        }
        // A block of its own, in world coordinates: the dimension's layer,
        // colour and lineweight reach its parts by block as they would
        // through the block the file lacks.
        m_g.numbers[insert.first] = 0;
        m_g.numbers[insert.first + 1] = 0;
        Block b;
        b.name = QStringLiteral("*DIMENSION");
        // A block is a contiguous run of items, here those that emit() appends, so nothing else
        // may be pushed until the count is taken.
        b.first = static_cast<quint32>(m_g.items.size());
        Style parts;
        parts.color = kByBlock;
        parts.lineweight = kLwByBlock;
        parts.linetype = kLtByBlock;
        emit(*p.sketch, parts, m_styleByName.value(QStringLiteral("STANDARD"), -1));
        b.count = static_cast<quint32>(m_g.items.size()) - b.first;
        // Indexed afresh instead of through insert: emit() has appended to m_g.items, which may
        // have moved its elements and left that reference dangling.
        m_g.items[p.item].ref = static_cast<qint32>(m_g.blocks.size());
        m_g.blocks.push_back(std::move(b));
    }
    if (!a.byHandle.empty()) {
        QHash<quint64, qint32> byHandle;
        for (size_t i = 0; i < m_g.blocks.size(); ++i) {
            // Blocks without a handle stay out, so a reference with handle 0 finds none of them.
            if (m_g.blocks[i].handle)
                byHandle.insert(m_g.blocks[i].handle, static_cast<qint32>(i));
        }
        qint32 closedFilled = -1; // a unit arrowhead, for arrow blocks the file lacks
        for (const auto& h : a.byHandle) {
            qint32 ref = byHandle.value(h.handle, -1);
            if (ref < 0 && h.arrow) {
                // Built on first need and shared by all arrowheads that lack a block. It has size
                // 1 and points along +x because each insert already carries its own size and
                // direction.
                if (closedFilled < 0) {
                    Block b;
                    b.name = QStringLiteral("*ARROW");
                    b.first = static_cast<quint32>(m_g.items.size());
                    AnnotationSketch unit;
                    unit.arrow({0, 0}, {1, 0}, 1, kByBlock);
                    Style parts;
                    parts.color = kByBlock;
                    // This must not append to a.byHandle while the loop is walking it; the unit
                    // arrow is therefore given no block handle.
                    emit(unit, parts, -1);
                    b.count = static_cast<quint32>(m_g.items.size()) - b.first;
                    closedFilled = static_cast<qint32>(m_g.blocks.size());
                    m_g.blocks.push_back(std::move(b));
                }
                ref = closedFilled;
            }
            // Stays -1 for block content whose handle matches nothing, and that case is reported
            // below.
            m_g.items[h.item].ref = ref;
            if (ref < 0)
                unknown("MULTILEADER block content without its block");
        }
    }
    // Dropped only now, because emit() reaches the same state through annotations() during the
    // loops above.
    m_annotations.reset();
}

} // namespace dxf
