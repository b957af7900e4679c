// Dimensions from their definition points: the geometry CAD programs put
// in a dimension's block, for the dimensions saved without one.

#include "dimensionsketch.h"

#include "groupvalues.h"

namespace dxf::annot {
namespace {

// A size as a magnitude no greater than kLargest: -0.18 becomes 0.18.
double sized(double v)
{
    return std::clamp(std::fabs(v), 0.0, kLargest);
}

// A BLOCK_RECORD handle (hexadecimal) as a number; 0 when unreadable.
quint64 handleOf(std::string_view raw)
{
    raw = trimmed(raw);
    quint64 v = 0;
    const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v, 16);
    // The whole text must be hexadecimal: "1F" gives 31, while "1Fx", an empty text or one too
    // large for 64 bits gives 0, which the arrow code takes as the closed filled head.
    return ec == std::errc() && p == raw.data() + raw.size() ? v : 0;
}

// Colours as DIMSTYLE keeps them (DIMCLRD and the like): 0 by block, 256 by layer.
qint32 aci(long long v)
{
    // The sign is dropped, so -7 gives 7; clamping first keeps the value within what abs can
    // negate.
    return std::abs(clampInt<int>(v, -256, 256));
}

// %%c, %%d, %%p as their characters; one line, as a Text item holds it.
QString plainText(const QString& text)
{
    QString t = mtextPlain(text);
    t.replace(QLatin1String("%%c"), QStringLiteral(u"⌀"), Qt::CaseInsensitive);
    t.replace(QLatin1String("%%d"), QStringLiteral(u"°"), Qt::CaseInsensitive);
    t.replace(QLatin1String("%%p"), QStringLiteral(u"±"), Qt::CaseInsensitive);
    t.replace(QLatin1String("%%%"), QStringLiteral(u"%"));
    t.replace(u'\n', u' ');
    return t;
}

// Text reads from the left or from below: a direction turned into (-90, 90].
double readable(double angleDeg)
{
    // The remainder lies in [-180, 180], so one half turn is enough: 120 becomes -60, and 270
    // becomes -90 and then 90. The small tolerances keep a vertical text from flipping to the
    // other side through rounding.
    angleDeg = std::remainder(angleDeg, 360.0);
    if (angleDeg > 90.0001)
        angleDeg -= 180;
    else if (angleDeg <= -89.9999)
        angleDeg += 180;
    return angleDeg;
}

// Draws one dimension into out. Each kind works out its own points and measurement, then goes
// through dimLine, extLine, end and label, which apply the style's colours, weights and
// arrowheads. The input, style and sketch are held by reference, so they must outlive the
// sketcher.
class DimensionSketcher
{
public:
    DimensionSketcher(const DimensionInput& in, const DimStyle& s, double textHeight, AnnotationSketch& out)
        : in(in), st(s), h(textHeight), out(out)
    {
    }

    // False for a kind it cannot draw.
    bool run()
    {
        // The type must be the bare kind from 0 to 6; the flag bits that DXF adds to group 70
        // would end in the default case.
        switch (in.type) {
        case 0: case 1: return linear();
        case 2: case 5: return angular();
        case 3: return diameter();
        case 4: return radius();
        case 6: return ordinate();
        default: return false;
        }
    }

private:
    // Style lengths are multiplied by the overall scale here, but the text height h is used as it
    // was passed in.
    double arrowSize() const { return st.arrow * st.s(); }
    double tickSize() const { return st.tick * st.s(); }
    double gap() const { return st.gap * st.s(); }

    void dimLine(std::vector<Vec> points) { out.line(std::move(points), st.lineColor, st.lineWeight); }
    void extLine(Vec from, Vec to) { out.line({from, to}, st.extColor, st.extWeight); }

    // Arrowhead (or tick) at an end of the dimension line; outward points
    // away from the measured span.
    void end(Vec at, Vec outward, int which)
    {
        // A tick size above 0 replaces the arrowheads altogether. The sketch halves the size it is
        // given, so doubling makes the stroke reach one tick size to each side, both along the
        // line and across it.
        if (tickSize() > 0)
            out.tick(at, outward, tickSize() * 2, st.lineColor, st.lineWeight);
        else
            out.arrow(at, outward, arrowSize(), st.lineColor,
                      st.separateArrows ? (which == 1 ? st.blk1 : st.blk2) : st.blk);
    }

    void label(Vec at, double rotationDeg, const QString& measured)
    {
        // A suppressed text or a height that is not positive leaves the dimension without a label,
        // but its lines are still drawn. A rotation given by the file is used as it stands,
        // without the turn readable() makes.
        const QString t = dimensionText(in.text, measured, st);
        if (t.isEmpty() || !(h > 0))
            return;
        out.labels.push_back({at, h, in.hasTextRotation ? in.textRotation : rotationDeg, t, st.textColor});
    }

    // Where the text goes when the file does not say: over the middle of
    // the dimension line (DIMTAD), or on it.
    Vec textAt(Vec middle, Vec along) const
    {
        if (in.has11)
            return in.p11;
        // The normal is turned to point up; for a vertical line, whose normal has no y, it is
        // turned to the left. That is the upper side of a text that readable() has set at 90
        // degrees.
        Vec up = along.left();
        if (up.y < 0 || (up.y == 0 && up.x > 0))
            up = up * -1;
        // With h 0.18 and a gap of 0.09 the text's middle lies 0.18 from the line, which leaves
        // the gap below its lower edge.
        return st.above ? middle + up * (gap() + h / 2) : middle;
    }

    bool linear()
    {
        const Vec p1 = in.p13, p2 = in.p14;
        const Vec u = in.type == 1 ? (p2 - p1).unit() : polar(in.angle);
        // Drops both origins square onto the line through p10 along u. With p13 (0,0), p14 (3,4),
        // p10 (0,6) and angle 0, the ends are (0,6) and (3,6) and the measurement is 3; an aligned
        // dimension would measure 5.
        const Vec d1 = in.p10 + u * (p1 - in.p10).dot(u), d2 = in.p10 + u * (p2 - in.p10).dot(u);
        const double measured = std::fabs((p2 - p1).dot(u)) * st.factor;
        extension(p1, d1, st.noExt1);
        extension(p2, d2, st.noExt2);
        const double span = (d2 - d1).length();
        // Where both ends fall together there is no direction between them, so the line's own is
        // kept; unit() would answer (1,0) whatever the angle.
        const Vec dir = span > 0 ? (d2 - d1).unit() : u;
        if (tickSize() > 0) {
            dimLine({d1 - dir * st.lineBeyond * st.s(), d2 + dir * st.lineBeyond * st.s()});
            end(d1, dir * -1, 1), end(d2, dir, 2);
        } else if (span >= 2 * arrowSize()) {
            dimLine({d1, d2});
            end(d1, dir * -1, 1), end(d2, dir, 2);
        } else { // no room between the extension lines: arrows outside, pointing in
            dimLine({d1 - dir * 2 * arrowSize(), d2 + dir * 2 * arrowSize()});
            end(d1, dir, 1), end(d2, dir * -1, 2);
        }
        label(textAt((d1 + d2) * 0.5, dir), readable(dir.angle() / kDeg), formatValue(measured, st, st.decimals, st.zeros));
        return true;
    }

    // From its origin (less DIMEXO) to the dimension line (and DIMEXE past it).
    void extension(Vec origin, Vec onLine, bool suppressed)
    {
        // Without a distance to the line there is no direction to draw in. Otherwise, with the
        // default style, an origin at (0,0) and a line at (0,6) give a stroke from y 0.0625 to y
        // 6.18.
        const Vec d = onLine - origin;
        if (suppressed || d.length() == 0)
            return;
        const Vec n = d.unit();
        extLine(origin + n * st.extOffset * st.s(), onLine + n * st.extBeyond * st.s());
    }

    // A radial line: the arrowhead at the arc, and the text inside or out.
    void radial(Vec centre, Vec onArc, const QString& measured, bool bothEnds, Vec farEnd)
    {
        const double r = (onArc - centre).length();
        const Vec u = (onArc - centre).unit();
        // Without a position from the file the text sits by the middle of the radius.
        const Vec t = textAt(centre + u * (r / 2), u);
        const QString text = dimensionText(in.text, measured, st);
        const bool outside = (t - centre).length() > r;
        dimLine({bothEnds ? farEnd : centre, onArc});
        if (outside) {
            // Text beyond the arc: a line out to it, the arrow pointing in.
            const double reach = (t - centre).dot(u) - textWidth(text, h) / 2 - gap();
            if (reach > r)
                dimLine({onArc, centre + u * reach});
            end(onArc, u * -1, 1);
            if (bothEnds)
                end(farEnd, u, 2);
        } else {
            end(onArc, u, 1);
            if (bothEnds)
                end(farEnd, u * -1, 2);
        }
        label(t, readable(u.angle() / kDeg), measured);
    }

    bool radius()
    {
        const double r = (in.p15 - in.p10).length();
        // The prefix is part of the measurement, so it also appears where "<>" stands inside a
        // longer text. The empty far end is not read, since bothEnds is false.
        radial(in.p10, in.p15, QStringLiteral("R") + formatValue(r * st.factor, st, st.decimals, st.zeros), false, {});
        return true;
    }

    bool diameter()
    {
        // p10 and p15 lie opposite each other on the circle, so their distance is the diameter and
        // their midpoint the centre.
        const double d = (in.p15 - in.p10).length();
        const Vec centre = (in.p10 + in.p15) * 0.5;
        // The text's side of the circle takes the arrow that points at it.
        const bool textNearer10 = !in.has11 || (in.p11 - in.p10).length() <= (in.p11 - in.p15).length();
        const Vec near = textNearer10 ? in.p10 : in.p15, far = textNearer10 ? in.p15 : in.p10;
        radial(centre, near, QStringLiteral(u"⌀") + formatValue(d * st.factor, st, st.decimals, st.zeros), true, far);
        return true;
    }

    bool ordinate()
    {
        const Vec feature = in.p13, leaderEnd = in.p14;
        // Measured from the origin p10 along one axis only; the leader then runs along the other
        // axis.
        const double measured = std::fabs(in.xOrdinate ? feature.x - in.p10.x : feature.y - in.p10.y) * st.factor;
        const Vec d = leaderEnd - feature;
        const QString value = formatValue(measured, st, st.decimals, st.zeros);
        const Vec t = in.has11 ? in.p11 : leaderEnd;
        if (d.length() > 0) {
            // Out along the axis normal to the measured one, a jog across to
            // the leader's end, then on under the text.
            const Vec axis = in.xOrdinate ? Vec{0, d.y >= 0 ? 1.0 : -1.0} : Vec{d.x >= 0 ? 1.0 : -1.0, 0};
            const Vec across = axis.left();
            // Not negative, because axis was chosen to point to the leader end's side.
            const double run = d.dot(axis);
            // The knee lies two arrow sizes out, or at the leader's end if that is nearer. For an
            // x ordinate from (0,0) to (1,3) with arrows of 0.18, the line turns at (0,0.36), jogs
            // to (1,0.36) and goes up to (1,3).
            const Vec knee = feature + axis * std::min(2 * arrowSize(), run);
            const Vec jog = knee + across * d.dot(across);
            const double under = (t - feature).dot(axis) + textWidth(dimensionText(in.text, value, st), h) / 2;
            // The last point takes the larger of the text's far edge and the leader's end, so the
            // line does not double back when the text lies short of the end.
            dimLine({feature + axis * st.extOffset * st.s(), knee, jog, leaderEnd,
                     jog + axis * std::max(under - (jog - feature).dot(axis), run - (jog - feature).dot(axis))});
        }
        label(t, in.xOrdinate ? 90 : 0, value);
        return true;
    }

    bool angular()
    {
        // Two lines through a centre; the arc's point picks the sector.
        Vec centre, a1, a2, b1, b2, arcPoint;
        // Type 5 gives the vertex p15 and a point on each side. Type 2 gives two lines, p13 to p14
        // and p10 to p15, whose crossing has to be found first.
        if (in.type == 5) {
            centre = in.p15, a1 = in.p15, a2 = in.p13, b1 = in.p15, b2 = in.p14, arcPoint = in.p10;
        } else {
            a1 = in.p13, a2 = in.p14, b1 = in.p10, b2 = in.p15, arcPoint = in.p16;
            const Vec da = a2 - a1, db = b2 - b1;
            const double cross = da.x * db.y - da.y * db.x;
            // The limit grows with the lengths of the two lines, so long, nearly parallel lines
            // are judged like short ones. It also keeps the division below away from zero.
            if (std::fabs(cross) < 1e-12 * std::max(1.0, da.length() * db.length()))
                return false; // parallel lines make no angle
            const double t = ((b1 - a1).x * db.y - (b1 - a1).y * db.x) / cross;
            centre = a1 + da * t;
        }
        const double radius = (arcPoint - centre).length();
        if (!(radius > 0))
            return false;
        // Takes the end farther from the centre, since the nearer one may be the centre itself and
        // give no direction.
        const auto direction = [&](Vec p, Vec q) { return ((p - centre).length() > (q - centre).length() ? p : q) - centre; };
        const Vec ra = direction(a1, a2), rb = direction(b1, b2);
        if (ra.length() == 0 || rb.length() == 0)
            return false;
        // The sector between the four rays of the two lines that holds the arc point.
        const double at = (arcPoint - centre).angle();
        // Two crossing lines make four rays. A three-point angle has only its two sides, each
        // entered twice to fill the array; pairs of equal rays have no width and are passed over
        // below.
        std::array<double, 4> rays{ra.angle(), ra.angle() + kPi, rb.angle(), rb.angle() + kPi};
        if (in.type == 5)
            rays = {ra.angle(), ra.angle(), rb.angle(), rb.angle()};
        // Starts wider than a full turn, so a value still above 2 pi after the loops means that no
        // sector was found.
        double from = 0, sweep = 2 * kPi + 1;
        for (const double s : rays) {
            for (const double e : rays) {
                // The angles lie between -pi and 2 pi, so adding 4 pi keeps fmod's operand
                // positive. The narrowest sector holding the arc point wins: lines at 0 and 90
                // degrees with the point at 135 give 90 to 180, while a three-point angle with the
                // same sides gives 90 round to 360.
                double w = std::fmod(e - s + 4 * kPi, 2 * kPi);
                double a = std::fmod(at - s + 4 * kPi, 2 * kPi);
                if (w > 1e-12 && a <= w && w < sweep)
                    from = s, sweep = w;
            }
        }
        if (sweep > 2 * kPi)
            return false;
        const double to = from + sweep;
        std::vector<Vec> arc{centre + polar(from) * radius};
        flattenArc(centre.x, centre.y, radius, from, to, [&](double x, double y) { arc.push_back({x, y}); });
        dimLine(std::move(arc));
        // Extension lines from each line's nearer end out to the arc.
        const auto extend = [&](double angle, Vec p, Vec q, bool suppressed) {
            const Vec u = polar(angle);
            // Both ends are measured along the ray, and an end on the other side of the centre
            // comes out negative. An arc between the two crosses the line itself and needs no
            // extension.
            const double tp = (p - centre).dot(u), tq = (q - centre).dot(u);
            const double lo = std::min(tp, tq), hi = std::max(tp, tq);
            const double offset = st.extOffset * st.s(), beyond = st.extBeyond * st.s();
            if (suppressed)
                return;
            if (radius > hi)
                extLine(centre + u * (hi + offset), centre + u * (radius + beyond));
            else if (radius < lo && lo > 0)
                extLine(centre + u * (lo - offset), centre + u * std::max(0.0, radius - beyond));
        };
        // Compared modulo pi, because the chosen ray may run either way along its line. It settles
        // which line's points go with the start of the arc and which with its end.
        const bool fromIsA = std::fabs(std::remainder(from - ra.angle(), kPi)) < 1e-9;
        extend(from, fromIsA ? a1 : b1, fromIsA ? a2 : b2, st.noExt1);
        extend(to, fromIsA ? b1 : a1, fromIsA ? b2 : a2, st.noExt2);
        const Vec s = centre + polar(from) * radius, e = centre + polar(to) * radius;
        // The tangents point away from the sweep at both ends: clockwise at the start,
        // anticlockwise at the end.
        end(s, polar(from).left() * -1, 1);
        end(e, polar(to).left(), 2);
        const double middle = from + sweep / 2;
        Vec t = in.p11;
        if (!in.has11)
            t = centre + polar(middle) * (radius + (st.above ? gap() + h / 2 : 0));
        // The text stands square to the bisector, so a sector centred on 90 degrees gets level
        // text. The angle's zero flags 1 and 2 are moved to 4 and 8, the bits formatValue reads,
        // and the style's length factor is not applied.
        label(t, readable(middle / kDeg - 90), formatValue(sweep / kDeg, st, st.angleDecimals, (st.angleZeros & 1 ? 4 : 0) | (st.angleZeros & 2 ? 8 : 0)) + QStringLiteral(u"°"));
        return true;
    }

    const DimensionInput& in;
    const DimStyle& st;
    double h;
    AnnotationSketch& out;
};

} // namespace

void DimStyle::set(int code, std::string_view raw, const Decode& decode)
{
    const double v = number(raw);
    // A code whose integer reading is 0 is taken from its real reading instead, bounded so that it
    // fits the integer type.
    const long long i = integer(raw) != 0 ? integer(raw) : clampInt<long long>(v, -1000000000000000LL, 1000000000000000LL);
    switch (code) {
    case 40: scale = sized(v); break;
    case 41: arrow = sized(v); break;
    case 42: extOffset = std::clamp(v, -kLargest, kLargest); break;
    case 44: extBeyond = std::clamp(v, -kLargest, kLargest); break;
    case 45: round = sized(v); break;
    case 46: lineBeyond = sized(v); break;
    case 140: text = sized(v); break;
    case 142: tick = sized(v); break;
    case 144: factor = std::clamp(v, -kLargest, kLargest); break;
    case 147: gap = std::clamp(v, -kLargest, kLargest); break;
    // The file's code is kept, but textAt only asks whether it is 0 (on the line) or not (over
    // it).
    case 77: above = clampInt<int>(i, 0, 4); break;
    case 78: zeros = clampInt<int>(i, 0, 15); break;
    case 79: angleZeros = clampInt<int>(i, 0, 3); break;
    case 271: decimals = clampInt<int>(i, 0, 8); break;
    case 179: angleDecimals = clampInt<int>(i, 0, 8); break;
    // Accepts codes above the space and below the surrogates, so the separator is one complete
    // character: 44 gives a comma, and anything outside the range a point.
    case 278: separator = i > 32 && i < 0xd800 ? QChar(char16_t(i)) : QChar(u'.'); break;
    case 75: noExt1 = i != 0; break;
    case 76: noExt2 = i != 0; break;
    case 176: lineColor = aci(i); break;
    case 177: extColor = aci(i); break;
    case 178: textColor = aci(i); break;
    case 371: lineWeight = clampInt<qint16>(i, -3, 211); break;
    case 372: extWeight = clampInt<qint16>(i, -3, 211); break;
    case 3: post = decode(trimmed(raw)); break;
    case 341: ldrblk = handleOf(raw); break;
    case 342: blk = handleOf(raw); break;
    case 343: blk1 = handleOf(raw); break;
    case 344: blk2 = handleOf(raw); break;
    case 173: separateArrows = i != 0; break;
    default: break;
    }
}

void DimStyle::override(std::span<const Group> g, const Decode& decode)
{
    bool acad = false, inList = false;
    for (size_t k = 0; k < g.size(); ++k) {
        const Group& x = g[k];
        // A new application name also closes the list, so an unfinished one cannot run on into the
        // next application's data.
        if (x.code == 1001)
            acad = trimmed(x.value) == "ACAD", inList = false;
        else if (acad && x.code == 1002)
            inList = trimmed(x.value) == "{";
        else if (acad && inList && x.code == 1070 && k + 1 < g.size() && g[k + 1].code >= 1000) {
            set(clampInt<int>(integer(x.value)), g[k + 1].value, decode);
            // Steps over the value, which may itself be a 1070 group and would otherwise be read
            // as the next code.
            ++k;
        }
    }
}

QString formatValue(double v, const DimStyle& s, int decimals, int zeros)
{
    // Rounds to a multiple before the digits are cut: 1.37 with a step of 0.25 gives 1.25.
    if (s.round > 0)
        v = std::round(v / s.round) * s.round;
    QString t = QString::number(v, 'f', decimals);
    // Only digits after a point are dropped, so "3.0000" becomes "3" but "100" stays whole.
    if ((zeros & 8) && t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    // Comes after the trailing zeros: with both flags "0.0000" is already "0" and is kept, whereas
    // the other order would leave nothing. Otherwise "-0.5" becomes "-.5".
    if ((zeros & 4) && (t.startsWith(QLatin1String("0.")) || t.startsWith(QLatin1String("-0."))))
        t.remove(t.indexOf(u'0'), 1);
    // Done last, because the steps above look for a point.
    if (s.separator != u'.')
        t.replace(u'.', s.separator);
    return t;
}

QString dimensionText(const QString& raw, const QString& measured, const DimStyle& s)
{
    QString value = measured;
    // With a measurement of 2.5, "<> mm" gives "2.5 mm", while "mm" without the mark is appended
    // and gives "2.5mm".
    if (!s.post.isEmpty())
        value = s.post.contains(QLatin1String("<>")) ? QString(s.post).replace(QLatin1String("<>"), measured)
                                                       : measured + s.post;
    if (raw == u" ")
        return {};
    QString t = raw.isEmpty() ? QStringLiteral("<>") : raw;
    t.replace(QLatin1String("<>"), value);
    // Converted after the value is in place, so codes from the text and from the style's affix are
    // both replaced: "%%c<>" gives "⌀2.5".
    return plainText(t);
}

double textWidth(const QString& text, double height)
{
    // Takes 0.7 of the height for each UTF-16 unit: "2.5000" at height 0.18 spans 0.756.
    return 0.7 * height * static_cast<double>(text.size());
}

// Adds to whatever out already holds. When the answer is false nothing has been added, because
// each such return comes before the first line is drawn.
bool sketchDimension(const DimensionInput& in, const DimStyle& style, double h, AnnotationSketch& out)
{
    return DimensionSketcher(in, style, h, out).run();
}

} // namespace dxf::annot
