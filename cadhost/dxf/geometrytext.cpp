// Texts and block references of the geometry builder.

#include "groupvalues.h"

namespace dxf {
namespace {

// %%d, %%p, %%c and %%% as the characters they stand for; over- and
// underline switches are dropped.
QString specialCharacters(const QString& text)
{
    if (!text.contains(QLatin1String("%%")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && text[i + 1] == u'%') {
            const QChar c = text[i + 2].toLower();
            const char16_t* with = c == u'd' ? u"°" : c == u'p' ? u"±" : c == u'c' ? u"⌀" : c == u'%' ? u"%"
                                 : c == u'o' || c == u'u' ? u"" : nullptr;
            if (with) {
                out += QString::fromUtf16(with);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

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

void GeometryBuilder::text(Groups g, bool attrib, int entity, int attribute)
{
    if (attrib && (intOf(g, 70) & 1))
        return; // an invisible attribute
    const Ocs ocs = ocsOf(g);
    const long long h = intOf(g, 72);
    const long long v = intOf(g, attrib ? 74 : 73);
    const bool aligned = (h != 0 || v != 0) && h != 3 && h != 5 && find(g, 11);
    const double z = num(g, 30);
    const auto p = aligned ? ocs.point(num(g, 11), num(g, 21), z) : ocs.point(num(g, 10), num(g, 20), z);
    const double rotation = num(g, 50) * kDeg;
    const auto dir = ocs.vector(std::cos(rotation), std::sin(rotation));

    qint32 style = -1;
    if (const Group* s = find(g, 7)) {
        style = m_styleByName.value(m_decode(trimmed(s->value)).toUpper(), -1);
    }
    const TextStyle* ts = style >= 0 ? &m_g.styles[static_cast<size_t>(style)] : nullptr;
    double height = num(g, 40);
    if (height <= 0 && ts)
        height = ts->height;
    const double width = num(g, 41, ts ? ts->widthFactor : 1);
    put(m_g.numbers, {p[0], p[1], height, std::atan2(dir[1], dir[0]) / kDeg, width,
                                           aligned ? double(h) : 0, aligned ? double(v) : 0, double(entity),
                                           double(attribute)});
    const Group* value = find(g, 1);
    push(Kind::Text, styleOf(g), attrib && entity >= 0 ? Attribute : 0);
    Item& item = m_g.items.back();
    item.style = style;
    item.ref = static_cast<qint32>(m_g.texts.size());
    // A linked attribute's value lives in the drawing model; keeping it twice
    // would cost much on large drawings.
    const bool linked = attrib && entity >= 0;
    m_g.texts.push_back(value && !linked ? specialCharacters(m_decode(value->value)) : QString());
}

void GeometryBuilder::mtext(Groups g)
{
    QString raw;
    for (const Group& x : g) {
        if (x.code == 3)
            raw += m_decode(x.value);
    }
    if (const Group* last = find(g, 1))
        raw += m_decode(last->value);
    double rotation = num(g, 50);
    if (find(g, 11))
        rotation = std::atan2(num(g, 21), num(g, 11)) / kDeg;
    qint32 style = -1;
    if (const Group* s = find(g, 7)) {
        style = m_styleByName.value(m_decode(trimmed(s->value)).toUpper(), -1);
    }
    pushMText(styleOf(g), style, num(g, 10), num(g, 20), num(g, 40), rotation, num(g, 41),
              static_cast<int>(intOf(g, 71, 1)), raw);
}

void GeometryBuilder::pushMText(const Style& style, qint32 textStyle, double x, double y, double height,
                                double rotationDeg, double width, int attachment, const QString& contents)
{
    put(m_g.numbers, {x, y, height, rotationDeg, width, double(attachment)});
    push(Kind::MText, style);
    Item& item = m_g.items.back();
    item.style = textStyle;
    item.ref = static_cast<qint32>(m_g.texts.size());
    m_g.texts.push_back(specialCharacters(mtextPlain(contents)));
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
