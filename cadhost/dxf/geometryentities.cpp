// Entities beyond lines, curves, texts, hatches and blocks: construction
// lines, meshes, multilines, images and the like. Dimensions, leaders,
// multileaders and tables are in geometryannotations.cpp.

#include "groupvalues.h"

#include <array>

namespace dxf {

namespace {

// Where a subclass's groups begin (after its marker); the whole record when
// the marker is missing.
Groups subclass(Groups g, std::string_view marker)
{
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].code == 100 && trimmed(g[i].value) == marker)
            return g.subspan(i + 1);
    }
    return g;
}

// Up to this many indices count per face: the faces of a MESH are polygons
// of any size, but a size read from the file must not drive a loop alone.
constexpr long long kMaxFaceSize = 1 << 20;

} // namespace

bool GeometryBuilder::otherEntity(std::string_view type, Groups g)
{
    if (annotation(type, g))
        return true;
    if (type == "XLINE" || type == "RAY")
        ray(g, type == "XLINE");
    else if (type == "MESH")
        subdMesh(g);
    else if (type == "IMAGE" || type == "WIPEOUT")
        image(g, type == "WIPEOUT");
    else if (type == "MLINE")
        mline(g);
    else if (type == "HELIX")
        helix(g);
    else
        return false;
    return true;
}

// Seen from above: a line along z projects to a point, which the painter skips.
void GeometryBuilder::ray(Groups g, bool bothWays)
{
    put(m_g.numbers, {num(g, 10), num(g, 20), num(g, 11), num(g, 21)});
    push(Kind::Ray, styleOf(g), bothWays ? BothWays : 0);
}

// A helix is a spline with its axis and turns after it: the AcDbHelix
// groups reuse the spline's codes (10 is the axis, 40 the radius), so the
// spline reads only what comes before them.
void GeometryBuilder::helix(Groups g)
{
    Groups curve = g;
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].code == 100 && trimmed(g[i].value) == "AcDbHelix") {
            curve = g.first(i);
            break;
        }
    }
    const qint64 before = m_g.unknownCount;
    spline(curve);
    if (m_g.unknownCount == before)
        return;
    // The plot's list of what it left out names the helix, not a spline.
    // Taken back from the list the spline was counted in, this space's.
    std::map<QString, int>& types = unknownTypesHere("SPLINE");
    if (const auto it = types.find(QStringLiteral("SPLINE (unreadable)")); it != types.end() && --it->second == 0)
        types.erase(it);
    --m_g.unknownCount;
    unknown("HELIX (unreadable)");
}

bool GeometryBuilder::wireframe(const Style& style, const std::vector<double>& xy,
                                std::vector<std::pair<quint32, quint32>>& edges)
{
    const size_t points = xy.size() / 2;
    for (auto& e : edges) {
        if (e.first > e.second)
            std::swap(e.first, e.second);
    }
    // Faces share their edges: each drawn once.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    m_start = static_cast<quint32>(m_g.numbers.size());
    auto& n = m_g.numbers;
    for (const auto& [a, b] : edges) {
        if (a >= points || b >= points)
            continue;
        const double x1 = xy[2 * a], y1 = xy[2 * a + 1], x2 = xy[2 * b], y2 = xy[2 * b + 1];
        if (x1 == x2 && y1 == y2)
            continue; // an edge seen end-on, or a collapsed one: nothing to see
        put(n, {x1, y1, x2, y2});
    }
    if (static_cast<quint32>(n.size()) == m_start)
        return false;
    push(Kind::Segments, style);
    return true;
}

// Each segment's band is an item of its own, so that where bands overlap
// at a joint the even-odd fill does not cancel them. Straight bands that
// meet with the same width are mitred, as CAD programs join them.
std::vector<bool> GeometryBuilder::widthBands(const Style& style, const Ocs& ocs, double elevation,
                                              const std::vector<double>& xyb, const std::vector<double>& widths,
                                              bool closed)
{
    constexpr double kMiterLimit = 4; // in half widths: a sharper corner keeps square ends
    const size_t count = std::min(xyb.size() / 3, widths.size() / 2);
    const size_t segments = count < 2 ? 0 : closed ? count : count - 1;
    struct Band
    {
        bool wide = false;
        double start = 0, end = 0; // widths
        double nx = 0, ny = 0;     // left normal of a straight band
        std::array<double, 2> l0{}, r0{}, l1{}, r1{};
    };
    std::vector<Band> bands(segments);
    for (size_t s = 0; s < segments; ++s) {
        const double* v = &xyb[3 * s];
        const double* w = &xyb[3 * ((s + 1) % count)];
        Band& b = bands[s];
        b.start = std::max(0.0, widths[2 * s]);
        b.end = std::max(0.0, widths[2 * s + 1]);
        const double dx = w[0] - v[0], dy = w[1] - v[1], len = std::hypot(dx, dy);
        b.wide = (b.start > 0 || b.end > 0) && len > 0;
        if (!b.wide || v[2] != 0)
            continue;
        b.nx = -dy / len;
        b.ny = dx / len;
        b.l0 = {v[0] + b.nx * b.start / 2, v[1] + b.ny * b.start / 2};
        b.r0 = {v[0] - b.nx * b.start / 2, v[1] - b.ny * b.start / 2};
        b.l1 = {w[0] + b.nx * b.end / 2, w[1] + b.ny * b.end / 2};
        b.r1 = {w[0] - b.nx * b.end / 2, w[1] - b.ny * b.end / 2};
    }
    for (size_t s = 0; s < segments; ++s) {
        if (s + 1 == segments && !closed)
            break;
        const size_t next = (s + 1) % segments;
        Band& a = bands[s];
        Band& b = bands[next];
        const bool straight = xyb[3 * s + 2] == 0 && xyb[3 * next + 2] == 0;
        if (next == s || !straight || !a.wide || !b.wide || a.end != b.start || a.end == 0)
            continue;
        const double h = a.end / 2, denominator = 1 + a.nx * b.nx + a.ny * b.ny;
        if (denominator < 1e-9)
            continue; // turns back on itself
        const double mx = (a.nx + b.nx) / denominator * h, my = (a.ny + b.ny) / denominator * h;
        if (std::hypot(mx, my) > kMiterLimit * h)
            continue;
        const double* p = &xyb[3 * next];
        a.l1 = b.l0 = {p[0] + mx, p[1] + my};
        a.r1 = b.r0 = {p[0] - mx, p[1] - my};
    }
    std::vector<bool> drawn(segments, false);
    auto& n = m_g.numbers;
    std::vector<std::array<double, 2>> ring;
    for (size_t s = 0; s < segments; ++s) {
        const Band& b = bands[s];
        drawn[s] = b.start > 0 || b.end > 0; // a wide segment of no length shows nothing, not a dot
        if (!b.wide)
            continue;
        ring.clear();
        const double* v = &xyb[3 * s];
        const double* w = &xyb[3 * ((s + 1) % count)];
        if (v[2] == 0) {
            ring = {b.l0, b.l1, b.r1, b.r0};
        } else {
            // An arc band: its width runs from start to end along the arc.
            const double dx = w[0] - v[0], dy = w[1] - v[1], chord = std::hypot(dx, dy);
            const double theta = 4 * std::atan(v[2]);
            const double r = chord / (2 * std::sin(theta / 2));
            const double h = r * std::cos(theta / 2);
            const double cx = (v[0] + w[0]) / 2 - dy / chord * h, cy = (v[1] + w[1]) / 2 + dx / chord * h;
            const double a = std::atan2(v[1] - cy, v[0] - cx), radius = std::fabs(r);
            const int steps = clampInt<int>(std::fabs(theta) / (2 * kPi) * 72, 2, 720);
            ring.resize(2 * static_cast<size_t>(steps + 1));
            for (int k = 0; k <= steps; ++k) {
                const double t = a + theta * k / steps, width = b.start + (b.end - b.start) * k / steps;
                const double c = std::cos(t), sn = std::sin(t);
                const double outer = radius + width / 2, inner = std::max(0.0, radius - width / 2);
                ring[static_cast<size_t>(k)] = {cx + outer * c, cy + outer * sn};
                ring[ring.size() - 1 - static_cast<size_t>(k)] = {cx + inner * c, cy + inner * sn};
            }
        }
        m_start = static_cast<quint32>(n.size());
        put(n, {1, static_cast<double>(ring.size())});
        for (const auto& q : ring) {
            const auto p = ocs.point(q[0], q[1], elevation);
            put(n, {p[0], p[1]});
        }
        push(Kind::Fill, style);
    }
    return drawn;
}

// M rows of N vertices; flag 1 closes the mesh in M (last row to first),
// flag 32 in N.
void GeometryBuilder::polygonMesh(const Style& style, const std::vector<double>& xyb, long long m, long long n,
                                  bool mClosed, bool nClosed)
{
    const long long count = static_cast<long long>(xyb.size() / 3);
    if (n <= 0 || n > count)
        n = std::min<long long>(std::max<long long>(n, 1), count);
    if (n <= 0) {
        unknown("POLYLINE mesh (unreadable)");
        return;
    }
    m = std::clamp<long long>(m, 0, count / n); // whole rows only
    std::vector<double> xy;
    xy.reserve(static_cast<size_t>(m * n * 2));
    for (long long i = 0; i < m * n; ++i)
        put(xy, {xyb[static_cast<size_t>(3 * i)], xyb[static_cast<size_t>(3 * i + 1)]});
    std::vector<std::pair<quint32, quint32>> edges;
    auto at = [n](long long row, long long column) { return static_cast<quint32>(row * n + column); };
    for (long long i = 0; i < m; ++i) {
        for (long long j = 0; j < n; ++j) {
            if (j + 1 < n || (nClosed && n > 2))
                edges.emplace_back(at(i, j), at(i, (j + 1) % n));
            if (i + 1 < m || (mClosed && m > 2))
                edges.emplace_back(at(i, j), at((i + 1) % m, j));
        }
    }
    if (!wireframe(style, xy, edges))
        unknown("POLYLINE mesh (unreadable)");
}

// Faces of up to four vertices, 1-based; a negative index hides the edge
// that starts at that vertex. An edge hidden in one face but shown by its
// neighbour is drawn.
void GeometryBuilder::polyfaceMesh(const Style& style, const std::vector<double>& xyb, const std::vector<qint32>& faces)
{
    const size_t count = xyb.size() / 3;
    std::vector<double> xy;
    xy.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
        put(xy, {xyb[3 * i], xyb[3 * i + 1]});
    std::vector<std::pair<quint32, quint32>> edges;
    for (size_t f = 0; f + 3 < faces.size(); f += 4) {
        std::array<qint32, 4> index{};
        int corners = 0;
        bool valid = true;
        for (size_t k = 0; k < 4; ++k) {
            const qint32 v = faces[f + k];
            if (v == 0)
                continue;
            if (static_cast<size_t>(std::abs(static_cast<qint64>(v))) > count)
                valid = false;
            index[static_cast<size_t>(corners++)] = v;
        }
        if (!valid || corners < 2)
            continue;
        for (int k = 0; k < corners; ++k) {
            const qint32 a = index[static_cast<size_t>(k)], b = index[static_cast<size_t>((k + 1) % corners)];
            if (a > 0)
                edges.emplace_back(static_cast<quint32>(a - 1), static_cast<quint32>(std::abs(b) - 1));
        }
    }
    if (!wireframe(style, xy, edges) && !faces.empty())
        unknown("POLYLINE mesh (unreadable)");
}

// MESH (R2010): its vertices (92 count, then 10 20 30 each), then the face
// list (93 size, then 90 values: per face its size and vertex indices). The
// drawn wireframe is the control mesh; smoothing levels are not applied.
void GeometryBuilder::subdMesh(Groups g)
{
    const Groups body = subclass(g, "AcDbSubDMesh");
    enum class State { None, Vertices, Faces, Done } state = State::None;
    long long vertexLimit = 0, faceValues = 0;
    bool taken = false; // the last vertex's x was kept: its y belongs to it
    std::vector<double> xy;
    std::vector<long long> faceList;
    for (const Group& x : body) {
        if (state == State::Vertices && x.code != 10 && x.code != 20 && x.code != 30)
            state = State::None;
        if (state == State::Faces && (x.code != 90 || faceValues <= 0))
            state = State::Done; // later 90 groups are edges and overrides
        if (state == State::Done)
            break;
        if (x.code == 92 && xy.empty()) {
            vertexLimit = integer(x.value);
            state = State::Vertices;
        } else if (state == State::Vertices && x.code == 10) {
            taken = static_cast<long long>(xy.size() / 2) < vertexLimit;
            if (taken)
                put(xy, {number(x.value), 0});
        } else if (state == State::Vertices && x.code == 20 && taken) {
            xy.back() = number(x.value);
        } else if (x.code == 93 && state == State::None) {
            faceValues = integer(x.value);
            state = State::Faces;
        } else if (state == State::Faces) {
            faceList.push_back(integer(x.value));
            --faceValues;
        }
    }
    std::vector<std::pair<quint32, quint32>> edges;
    const size_t count = xy.size() / 2;
    for (size_t i = 0; i < faceList.size();) {
        const long long size = faceList[i++];
        if (size <= 0 || size > kMaxFaceSize)
            break;
        const size_t end = std::min(faceList.size(), i + static_cast<size_t>(size));
        bool valid = end - i >= 2;
        for (size_t k = i; k < end; ++k)
            valid = valid && faceList[k] >= 0 && static_cast<size_t>(faceList[k]) < count;
        if (valid) {
            for (size_t k = i; k < end; ++k) {
                const size_t next = k + 1 < end ? k + 1 : i;
                edges.emplace_back(static_cast<quint32>(faceList[k]), static_cast<quint32>(faceList[next]));
            }
        }
        i = end;
    }
    if (!wireframe(styleOf(g), xy, edges))
        unknown("MESH (unreadable)");
}

// IMAGE and WIPEOUT share their data: the insertion point (10), one pixel's
// u and v vectors (11, 12), the size in pixels (13) and a clip boundary in
// pixel coordinates (14; two corners make a rectangle) whose origin is the
// top left corner of the top left pixel's centre.
void GeometryBuilder::image(Groups g, bool wipeout)
{
    const double origin[2] = {num(g, 10), num(g, 20)};
    const double u[2] = {num(g, 11), num(g, 21)}, v[2] = {num(g, 12), num(g, 22)};
    const double height = num(g, 23);
    std::vector<std::array<double, 2>> boundary;
    // A wipeout is its boundary; an image shows its boundary only while it is clipped.
    const bool clipped = wipeout || ((intOf(g, 70, 3) & 4) && intOf(g, 280) != 0);
    if (clipped) {
        for (const Group& x : g) {
            if (x.code == 14)
                boundary.push_back({number(x.value), 0});
            else if (x.code == 24 && !boundary.empty())
                boundary.back()[1] = number(x.value);
        }
    }
    if (boundary.size() < 2)
        boundary = {{-0.5, -0.5}, {num(g, 13) - 0.5, height - 0.5}};
    if (boundary.size() == 2) {
        const auto [p, q] = std::array{boundary[0], boundary[1]};
        boundary = {p, {q[0], p[1]}, q, {p[0], q[1]}};
    }
    if (boundary.size() > 2 && boundary.front() == boundary.back())
        boundary.pop_back();
    std::vector<double> corners;
    corners.reserve(boundary.size() * 2);
    for (const auto& p : boundary) {
        const double s = p[0] + 0.5, t = height - p[1] - 0.5;
        put(corners, {origin[0] + u[0] * s + v[0] * t, origin[1] + u[1] * s + v[1] * t});
    }
    const Style style = styleOf(g);
    auto& n = m_g.numbers;
    if (wipeout) {
        // It hides what was drawn before it, as CAD programs show and plot it.
        m_start = static_cast<quint32>(n.size());
        put(n, {1, static_cast<double>(boundary.size())});
        for (const double c : corners)
            n.push_back(c);
        push(Kind::Fill, style, Mask);
    }
    // The frame plots by default (IMAGEFRAME, WIPEOUTFRAME); their settings
    // live in objects this reader does not keep.
    m_start = static_cast<quint32>(n.size());
    for (size_t i = 0; i + 1 < corners.size(); i += 2)
        put(n, {corners[i], corners[i + 1], 0});
    n.push_back(0);
    push(Kind::Polyline, style, Closed);
    if (!wipeout)
        unknown("IMAGE (picture)"); // the frame is drawn; the raster file is not read
}

// The stored vertices are final: scale and justification are applied, and
// each element lies at vertex + miter direction × its first parameter. The
// style (element colours and linetypes, caps, fill) is an object this
// reader does not keep, so elements take the entity's properties, and
// caps, fills and breaks are not drawn.
void GeometryBuilder::mline(Groups g)
{
    struct Vertex
    {
        double x = 0, y = 0, mx = 0, my = 0;
        std::vector<double> offsets; // per element
    };
    std::vector<Vertex> vertices;
    long long params = 0, read = 0; // the element's 41 groups: how many, how many read
    for (const Group& x : subclass(g, "AcDbMline")) {
        if (x.code == 11) {
            vertices.emplace_back().x = number(x.value);
            params = read = 0;
        } else if (vertices.empty()) {
            continue;
        } else if (x.code == 21) {
            vertices.back().y = number(x.value);
        } else if (x.code == 13) {
            vertices.back().mx = number(x.value);
        } else if (x.code == 23) {
            vertices.back().my = number(x.value);
        } else if (x.code == 74) {
            params = integer(x.value);
            read = 0;
            if (params <= 0)
                vertices.back().offsets.push_back(0); // no parameters: on the vertex
        } else if (x.code == 41 && read < params) {
            if (read++ == 0)
                vertices.back().offsets.push_back(number(x.value));
        }
    }
    const long long flags = intOf(g, 71, 1);
    const bool closed = (flags & 2) != 0;
    long long elements = intOf(g, 73, 0);
    if (elements <= 0 && !vertices.empty())
        elements = static_cast<long long>(vertices.front().offsets.size());
    const bool consistent = std::all_of(vertices.begin(), vertices.end(), [&](const Vertex& v) {
        return static_cast<long long>(v.offsets.size()) == elements;
    });
    if (vertices.size() < 2 || elements <= 0 || !consistent) {
        if (!vertices.empty())
            unknown("MLINE (unreadable)");
        return;
    }
    const Style style = styleOf(g);
    auto& n = m_g.numbers;
    for (size_t e = 0; e < static_cast<size_t>(elements); ++e) {
        m_start = static_cast<quint32>(n.size());
        for (const Vertex& v : vertices)
            put(n, {v.x + v.mx * v.offsets[e], v.y + v.my * v.offsets[e], 0});
        n.push_back(0);
        push(Kind::Polyline, style, closed ? Closed : 0);
    }
}

} // namespace dxf
