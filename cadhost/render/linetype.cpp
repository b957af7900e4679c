#include "linetype.h"

#include "fileint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace cadplot {
namespace {

constexpr quint64 kMaxCount = std::numeric_limits<quint64>::max();

quint64 add(quint64 a, quint64 b)
{
    quint64 r = 0;
    return __builtin_add_overflow(a, b, &r) ? kMaxCount : r;
}

// Whole periods in a run of this length; the fit and the count share it.
double periodsIn(double length, const DashPattern& pattern)
{
    if (pattern.continuous() || !(length >= pattern.period()))
        return 0;
    return std::floor(length / pattern.period());
}

// Writes dashes given as distances along the path, a run at a time.
class Writer
{
public:
    Writer(const DashPath& path, const std::vector<double>& at, Dashes& out) : m_path(path), m_at(at), m_out(out) {}

    void beginRun(quint32 first, quint32 last)
    {
        m_segment = first;
        m_last = last;
    }

    // join: go on with the dash before, which ended where this one starts.
    void dash(double from, double to, bool join)
    {
        join = join && !m_out.starts.empty();
        if (!join)
            m_out.starts.push_back(static_cast<quint32>(m_out.points.size()));
        m_dashBegins = m_out.starts.back();
        if (!join)
            m_out.points.push_back(pointAt(from));
        else
            add(pointAt(from));
        quint32 k = m_segment + 1;
        for (; k < m_last && m_at[k] < to; ++k)
            add(m_path.points[k]);
        m_segment = k - 1;
        add(pointAt(to));
    }

private:
    QPointF pointAt(double s)
    {
        while (m_segment + 1 < m_last && m_at[m_segment + 1] < s)
            ++m_segment;
        const double length = m_at[m_segment + 1] - m_at[m_segment];
        const double t = length > 0 ? std::clamp((s - m_at[m_segment]) / length, 0.0, 1.0) : 0.0;
        const QPointF& a = m_path.points[m_segment];
        return a + (m_path.points[m_segment + 1] - a) * t;
    }

    // A point of the dash being written; a repeated one is left out, so a
    // dot keeps its single point.
    void add(const QPointF& p)
    {
        if (m_out.points.size() > m_dashBegins && m_out.points.back() == p)
            return;
        m_out.points.push_back(p);
    }

    const DashPath& m_path;
    const std::vector<double>& m_at;
    Dashes& m_out;
    quint32 m_segment = 0; // of the path, from points[m_segment] to the next
    quint32 m_last = 0;    // the run's last point
    quint32 m_dashBegins = 0; // in m_out.points
};

// "A" alignment: a lengthened half of the first dash at either end, whole
// periods between them.
void fitRun(Writer& w, double start, double length, const DashPattern& pattern, bool join)
{
    const double n = periodsIn(length, pattern);
    if (n < 1) {
        w.dash(start, start + length, join);
        return;
    }
    const std::vector<double>& e = pattern.elements();
    const double spare = (length - n * pattern.period()) / 2;
    double pos = e[0] / 2 + spare;
    w.dash(start, start + pos, join);
    const auto periods = dxf::clampInt<quint64>(n);
    for (quint64 j = 0; j < periods; ++j) {
        for (size_t i = 1; i < e.size(); ++i) {
            if (i % 2 == 0)
                w.dash(start + pos, start + pos + e[i], false);
            pos += e[i];
        }
        if (j + 1 < periods) {
            w.dash(start + pos, start + pos + e[0], false);
            pos += e[0];
        }
    }
    w.dash(start + std::min(pos, length), start + length, false);
}

} // namespace

DashPattern::DashPattern(std::span<const double> elements, double scale)
{
    std::vector<std::pair<bool, double>> parts; // dash or dot?, length
    parts.reserve(elements.size());
    for (const double e : elements) {
        const double length = std::fabs(e * scale);
        if (!std::isfinite(length))
            return;
        parts.emplace_back(e >= 0, length);
    }
    const auto firstDash = std::find_if(parts.begin(), parts.end(), [](const auto& p) { return p.first; });
    const bool anyGap = std::any_of(parts.begin(), parts.end(), [](const auto& p) { return !p.first; });
    if (firstDash == parts.end() || !anyGap)
        return;
    // From the first dash on, round the cycle; a dash ending the pattern
    // leads into the first one.
    std::rotate(parts.begin(), firstDash, parts.end());
    std::vector<double> merged;
    for (const auto& [dash, length] : parts) {
        const bool lastIsDash = merged.size() % 2 == 1;
        if (!merged.empty() && lastIsDash == dash)
            merged.back() += length;
        else
            merged.push_back(length);
    }
    if (merged.size() % 2 == 1) {
        merged.front() += merged.back();
        merged.pop_back();
    }
    double period = 0;
    for (const double length : merged)
        period += length;
    if (!(period > 0) || !std::isfinite(period))
        return;
    m_elements = std::move(merged);
    m_period = period;
}

quint64 runDashes(double length, const DashPattern& pattern)
{
    const double n = periodsIn(length, pattern);
    const double count = n * static_cast<double>(pattern.dashesPerPeriod()) + 1;
    return count >= 1.8e19 ? kMaxCount : dxf::clampInt<quint64>(count);
}

quint64 mostDashes(quint64 runs, const DashLimits& limits)
{
    const quint64 perRuns = runs != 0 && limits.perRun > kMaxCount / runs ? kMaxCount : runs * limits.perRun;
    return add(limits.perPath, perRuns);
}

std::optional<Dashes> dashPath(const DashPath& path, bool runOn, const DashPattern& pattern, const DashLimits& limits)
{
    const size_t count = path.points.size();
    if (pattern.continuous() || !(pattern.period() >= limits.minPeriod) || count < 2)
        return std::nullopt;
    std::vector<double> at(count, 0.0); // distance of each point from the start
    for (size_t i = 1; i < count; ++i) {
        const QPointF d = path.points[i] - path.points[i - 1];
        at[i] = at[i - 1] + std::hypot(d.x(), d.y());
    }
    if (!(at.back() > 0) || !std::isfinite(at.back()))
        return std::nullopt;

    std::vector<std::pair<quint32, quint32>> runs;
    const auto last = static_cast<quint32>(count - 1);
    quint32 from = 0;
    if (!runOn) {
        for (const quint32 v : path.vertices) {
            if (v > from && v < last) {
                runs.emplace_back(from, v);
                from = v;
            }
        }
    }
    runs.emplace_back(from, last);

    quint64 pieces = 0;
    for (const auto& [a, b] : runs)
        pieces = add(pieces, runDashes(at[b] - at[a], pattern));
    if (pieces > mostDashes(runs.size(), limits))
        return std::nullopt;

    Dashes out;
    out.pieces = pieces;
    Writer writer(path, at, out);
    for (size_t r = 0; r < runs.size(); ++r) {
        const auto [a, b] = runs[r];
        writer.beginRun(a, b);
        // Every run starts and ends with a dash: it joins the one before at the vertex.
        fitRun(writer, at[a], at[b] - at[a], pattern, r > 0);
    }
    return out;
}

} // namespace cadplot
