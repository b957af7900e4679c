#pragma once

// Reading the values of a record's groups; shared by the geometry builder's parts.

#include "geometrybuilder.h"
#include "fileint.h"
#include "ocs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace dxf {

using Groups = std::span<const Group>;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDeg = kPi / 180.0;

inline std::string_view trimmed(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// Unreadable or non-finite numbers count as 0: a plot skips nothing for one bad value.
inline double number(std::string_view raw)
{
    raw = trimmed(raw);
    if (!raw.empty() && raw.front() == '+')
        raw.remove_prefix(1);
    double v = 0;
    const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
    if (ec != std::errc() || p != raw.data() + raw.size() || !std::isfinite(v))
        return 0;
    return v;
}

inline long long integer(std::string_view raw)
{
    raw = trimmed(raw);
    if (!raw.empty() && raw.front() == '+')
        raw.remove_prefix(1);
    long long v = 0;
    const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
    return ec == std::errc() && p == raw.data() + raw.size() ? v : 0;
}

// A handle (hexadecimal) as a number; 0 when unreadable.
inline quint64 hexHandle(std::string_view raw)
{
    raw = trimmed(raw);
    quint64 v = 0;
    const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v, 16);
    return ec == std::errc() && p == raw.data() + raw.size() ? v : 0;
}

inline const Group* find(Groups g, int code)
{
    for (const Group& x : g) {
        if (x.code == code)
            return &x;
    }
    return nullptr;
}

// Appends numbers; works on the geometry's QList and on local vectors.
template <class List>
inline void put(List& list, std::initializer_list<double> values)
{
    for (const double v : values)
        list.push_back(v);
}

inline double num(Groups g, int code, double fallback = 0)
{
    const Group* x = find(g, code);
    return x ? number(x->value) : fallback;
}

inline long long intOf(Groups g, int code, long long fallback = 0)
{
    const Group* x = find(g, code);
    return x ? integer(x->value) : fallback;
}

inline Ocs ocsOf(Groups g)
{
    return Ocs(num(g, 210, 0), num(g, 220, 0), num(g, 230, 1));
}

// A counter-clockwise sweep from a to b (radians) with b in (a, a + 2π]:
// both are reduced to one turn first, so that a damaged file's huge angles
// (where adding 2π changes nothing) cannot stall the loop.
inline void sweep(double& a, double& b)
{
    if (!std::isfinite(a) || !std::isfinite(b)) {
        a = 0;
        b = 2 * kPi;
        return;
    }
    a = std::fmod(a, 2 * kPi);
    b = std::fmod(b, 2 * kPi);
    while (b <= a)
        b += 2 * kPi;
}

// Points of an arc from a to b (radians, counter-clockwise), end included.
template <class Emit>
inline void flattenArc(double cx, double cy, double r, double a, double b, Emit emit)
{
    sweep(a, b);
    const int steps = clampInt<int>((b - a) / (2 * kPi) * 72, 2, 720);
    for (int i = 1; i <= steps; ++i) {
        const double t = a + (b - a) * i / steps;
        emit(cx + r * std::cos(t), cy + r * std::sin(t));
    }
}


} // namespace dxf
