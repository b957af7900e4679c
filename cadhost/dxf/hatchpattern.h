#pragma once

// Hatch pattern lines clipped to a hatch's boundary. Pure: no Qt, no DXF.
// Everything is in the boundary's own plane (a HATCH's object coordinates).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dxf::hatch {

using Ring = std::vector<double>; // x y pairs; the last corner joins the first

// Group 75 of a HATCH.
enum class Style {
    Normal = 0, // odd parity: islands are left out, islands in islands hatched
    Outer = 1,  // only the area between the outermost boundaries and their first islands
    Ignore = 2, // everything inside the outermost boundaries
};

// One line family of a pattern, as a HATCH stores it: already scaled and
// rotated by the hatch's pattern scale and angle.
struct PatternLine
{
    double angle = 0;          // degrees
    double base[2]{0, 0};      // a point the family's first line passes through, where its dashes start
    double offset[2]{0, 0};    // from one line's base point to the next line's
    std::vector<double> dashes; // dash > 0, gap < 0, dot 0; none: continuous
};

// The rings whose inside, read with odd parity, is the area the style
// hatches. Nesting is found from the geometry, not from the path flags,
// which writers other than the CAD program often leave at 0 or 1. When
// finding it would cost more than workLimit point tests, every ring is kept
// (the normal style).
struct Selection
{
    std::vector<Ring> rings;
    std::uint64_t work = 0; // point tests spent
};
Selection ringsFor(std::vector<Ring> rings, Style style, std::uint64_t workLimit);

struct Segments
{
    std::vector<double> xy; // x1 y1 x2 y2 per segment; a dot has both ends equal
    // The pattern needs more than the work limit (lines times edges
    // crossed, segments made): nothing is returned then.
    bool tooDense = false;
    std::uint64_t work = 0; // spent, also when refused
};

// The pattern's lines inside the rings (odd parity), cut into dashes
// measured from each line's base point.
Segments clip(const std::vector<Ring>& rings, const std::vector<PatternLine>& lines, std::uint64_t workLimit);

} // namespace dxf::hatch
