#pragma once

// The one way a number read from a file becomes an integer. A bare cast of a
// double that is NaN or out of the target's range is undefined behaviour, and
// a damaged file holds such numbers (a hatch path flag of 7e77), so the reader
// and the geometry never cast a file value themselves:
//
// - clampInt<T>(v, lo, hi) for counts, sizes, indices and enumerations, where
//   a damaged value should still let the drawing draw: below lo gives lo,
//   above hi gives hi (±infinity too), NaN gives the value of [lo, hi]
//   nearest to 0, and a fraction is cut toward zero (2.9 → 2, -2.9 → -2).
// - exactInt<T>(v) for flags and codes, where a wrong value must not pass for
//   another one: NaN, infinity, a fraction or a value outside T gives nothing
//   (refused); the caller takes the group as unreadable (as 0, like any
//   unreadable number).
//
// Both take integers too (a long long parsed from text into a narrower type).
// Text reaches integers through checked parses only: integer() in
// groupvalues.h reads a long long and gives 0 for what is none (7E77, 2.5,
// 1e400), and the reader's toInt refuses the file, naming the group, when a
// structural group (66, 67, 70, 71) is no int.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

namespace dxf {

namespace fileint_detail {

// 2^digits: the first value above T's range, exact as a double.
template <std::integral T>
inline double upperBound()
{
    return std::ldexp(1.0, std::numeric_limits<T>::digits);
}

template <std::integral T>
inline double lowerBound() // the lowest value of T, exact as a double
{
    return std::is_signed_v<T> ? -upperBound<T>() : 0.0;
}

} // namespace fileint_detail

template <std::integral T>
inline std::optional<T> exactInt(double v)
{
    if (!std::isfinite(v) || v != std::trunc(v))
        return std::nullopt;
    if (v < fileint_detail::lowerBound<T>() || v >= fileint_detail::upperBound<T>())
        return std::nullopt;
    return static_cast<T>(v);
}

template <std::integral T, std::integral V>
inline std::optional<T> exactInt(V v)
{
    if (!std::in_range<T>(v))
        return std::nullopt;
    return static_cast<T>(v);
}

template <std::integral T>
inline T clampInt(double v, T lo = std::numeric_limits<T>::lowest(), T hi = std::numeric_limits<T>::max())
{
    if (std::isnan(v))
        return lo > 0 ? lo : hi < 0 ? hi : T(0);
    // lo and hi as doubles may round outward (hi = 2^63 - 1 becomes 2^63); a
    // value inside them still casts safely, since it is then inside T.
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi) || v >= fileint_detail::upperBound<T>())
        return hi;
    const T t = static_cast<T>(v); // in (lo, hi) up to rounding, so inside T
    return t < lo ? lo : t > hi ? hi : t;
}

template <std::integral T, std::integral V>
inline T clampInt(V v, T lo = std::numeric_limits<T>::lowest(), T hi = std::numeric_limits<T>::max())
{
    if (std::cmp_less(v, lo))
        return lo;
    if (std::cmp_greater(v, hi))
        return hi;
    return static_cast<T>(v);
}

} // namespace dxf
