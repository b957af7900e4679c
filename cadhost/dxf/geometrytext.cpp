// Texts and block references of the geometry builder.

#include "groupvalues.h"

namespace dxf {

QString mtextPlain(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{' || c == u'}')
            continue;
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar code = text[++i];
        switch (code.unicode()) {
        case u'P': out += u'\n'; break;
        case u'~': out += u' '; break;
        case u'\\': case u'{': case u'}': out += code; break;
        case u'L': case u'l': case u'O': case u'o': case u'K': case u'k': break;
        case u'S': { // stacked a^b, a/b, a#b: written as a/b
            const qsizetype end = text.indexOf(u';', i + 1);
            const QString stack = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            for (const QChar s : stack)
                out += s == u'^' || s == u'#' ? QChar(u'/') : s;
            i = end < 0 ? text.size() : end;
            break;
        }
        default: { // \A1; \H2.5x; \fArial|b0; \C1; \Q15; \T1.2; \W0.8; and the like
            const qsizetype end = text.indexOf(u';', i + 1);
            i = end < 0 ? text.size() : end;
            break;
        }
        }
    }
    return out;
}

void GeometryBuilder::text(Groups g, bool attrib, int entity, int attribute, const QString* shown)
{
    if (attrib && !shown && (intOf(g, 70) & 1))
        return; // an invisible attribute
    const Ocs ocs = ocsOf(g);
    const long long h = std::clamp<long long>(intOf(g, 72), 0, 5);
    const long long v = std::clamp<long long>(intOf(g, attrib ? 74 : 73), 0, 3);
    const double z = num(g, 30);
    const bool second = find(g, 11) != nullptr;
    // Left on the baseline is placed by the first point; any other
    // justification by the second, and aligned and fit texts span both.
    const bool twoPoints = (h == 3 || h == 5) && second;
    const bool byAlignment = (h != 0 || v != 0) && !(h == 3 || h == 5) && second;
    const auto p1 = ocs.point(num(g, 10), num(g, 20), z);
    const auto p2 = ocs.point(num(g, 11), num(g, 21), z);
    const auto p = byAlignment ? p2 : p1;
    const double rotation = num(g, 50) * kDeg;
    auto dir = ocs.vector(std::cos(rotation), std::sin(rotation));
    double span = 0;
    if (twoPoints) {
        span = std::hypot(p2[0] - p1[0], p2[1] - p1[1]);
        if (span > 0)
            dir = {p2[0] - p1[0], p2[1] - p1[1]};
    }

    qint32 style = -1;
    if (const Group* s = find(g, 7)) {
        style = m_styleByName.value(m_decode(trimmed(s->value)).toUpper(), -1);
    }
    const TextStyle* ts = style >= 0 ? &m_g.styles[static_cast<size_t>(style)] : nullptr;
    double height = num(g, 40);
    if (height <= 0 && ts)
        height = ts->height;
    const double width = num(g, 41, ts ? ts->widthFactor : 1);
    const double oblique = num(g, 51, ts ? ts->oblique : 0);
    // Generation flags mirror the text; an OCS seen from below mirrors it too.
    quint8 generation = static_cast<quint8>(intOf(g, 71) & 6);
    if (ocs.mirrored())
        generation ^= 4; // its y axis is flipped against the direction
    const bool justified = byAlignment || twoPoints;
    put(m_g.numbers, {p[0], p[1], height, std::atan2(dir[1], dir[0]) / kDeg, width, justified ? double(h) : 0,
                      justified && !twoPoints ? double(v) : 0, double(entity), double(attribute), oblique,
                      double(generation), span});
    const Group* value = find(g, 1);
    // A linked attribute's value lives in the drawing model; keeping it twice
    // would cost much on large drawings.
    const bool linked = attrib && !shown && entity >= 0;
    push(Kind::Text, styleOf(g), linked ? Attribute : 0);
    Item& item = m_g.items.back();
    item.style = style;
    item.ref = static_cast<qint32>(m_g.texts.size());
    m_g.texts.push_back(shown ? *shown : value && !linked ? m_decode(value->value) : QString());
}

void GeometryBuilder::attdef(Groups g)
{
    const long long flags = intOf(g, 70);
    QString shown;
    if (m_inModel) {
        if (const Group* tag = find(g, 2))
            shown = m_decode(trimmed(tag->value));
    } else if ((flags & 2) && !(flags & 1)) { // constant: no ATTRIB carries it
        if (const Group* value = find(g, 1))
            shown = m_decode(value->value);
    }
    if (!shown.isEmpty())
        text(g, true, -1, -1, &shown);
}

void GeometryBuilder::mtext(Groups all)
{
    // Columns come in an embedded object whose group codes repeat the entity's.
    size_t split = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].code == 101 && trimmed(all[i].value) == "Embedded Object") {
            split = i;
            break;
        }
    }
    const Groups g = all.subspan(0, split);
    const Groups embedded = all.subspan(split);
    QString raw;
    for (const Group& x : g) {
        if (x.code == 3)
            raw += m_decode(x.value);
    }
    if (const Group* last = find(g, 1))
        raw += m_decode(last->value);
    // The direction (group 11) is in world coordinates, an angle (50) in the
    // entity's plane; a plane seen from below mirrors the text.
    const Ocs ocs = ocsOf(g);
    const double angle = num(g, 50) * kDeg;
    const auto dir = find(g, 11) ? std::array<double, 2>{num(g, 11), num(g, 21)}
                                 : ocs.vector(std::cos(angle), std::sin(angle));
    const double rotation = std::atan2(dir[1], dir[0]) / kDeg;
    qint32 style = -1;
    if (const Group* s = find(g, 7)) {
        style = m_styleByName.value(m_decode(trimmed(s->value)).toUpper(), -1);
    }
    const double x = num(g, 10), y = num(g, 20);
    pushMText(styleOf(g), style, x, y, num(g, 40), rotation, num(g, 41),
              clampInt<int>(intOf(g, 71, 1), 1, 9), raw);
    const long long columnType = embedded.empty() ? 0 : intOf(embedded, 71);
    const double columns = columnType == 0 ? 0 : double(std::clamp<long long>(intOf(embedded, 72), 0, 100));
    const double columnHeight = find(g, 46) ? num(g, 46) : num(embedded, 41);
    put(m_g.numbers, {num(g, 44, 1), double(std::clamp<long long>(intOf(g, 73, 1), 1, 2)),
                      columnType == 0 ? 0 : std::max(1.0, columns), num(embedded, 44), num(embedded, 45),
                      columnType == 0 ? 0 : columnHeight, ocs.mirrored() ? 1.0 : 0.0});
    m_g.items.back().count = static_cast<quint32>(m_g.numbers.size()) - m_g.items.back().first;
}

void GeometryBuilder::pushMText(const Style& style, qint32 textStyle, double x, double y, double height,
                                double rotationDeg, double width, int attachment, const QString& contents)
{
    put(m_g.numbers, {x, y, height, rotationDeg, width, double(attachment)});
    push(Kind::MText, style);
    Item& item = m_g.items.back();
    item.style = textStyle;
    item.ref = static_cast<qint32>(m_g.texts.size());
    m_g.texts.push_back(contents);
}

void GeometryBuilder::insert(Groups g, std::string_view kind)
{
    const Group* name = find(g, 2);
    if (!name) {
        unknown(kind == "2" ? "INSERT" : "DIMENSION");
        return;
    }
    auto& n = m_g.numbers;
    if (kind != "2") { // a dimension draws its block where it stands
        put(n, {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0});
    } else {
        const Ocs ocs = ocsOf(g);
        const auto p = ocs.point(num(g, 10), num(g, 20), num(g, 30));
        const double r = num(g, 50) * kDeg;
        const double sx = num(g, 41, 1), sy = num(g, 42, 1);
        // The block's x and y axes in the world: OCS · rotation · scale.
        const auto ux = ocs.vector(std::cos(r), std::sin(r));
        const auto uy = ocs.vector(-std::sin(r), std::cos(r));
        const double columns = double(std::clamp<long long>(intOf(g, 70, 1), 1, 32767));
        const double rows = double(std::clamp<long long>(intOf(g, 71, 1), 1, 32767));
        const double cs = num(g, 44), rs = num(g, 45);
        put(n, {p[0], p[1], ux[0] * sx, ux[1] * sx, uy[0] * sy, uy[1] * sy, columns, rows,
                           ux[0] * cs, ux[1] * cs, uy[0] * rs, uy[1] * rs});
    }
    push(Kind::Insert, styleOf(g));
    m_insertItems.push_back(static_cast<quint32>(m_g.items.size() - 1));
    m_insertBlocks.push_back(m_decode(trimmed(name->value)));
}

} // namespace dxf
