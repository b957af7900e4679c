#pragma once

// NURBS curves flattened to polylines for plotting. Pure: no Qt, no DXF.

#include <array>
#include <vector>

namespace dxf::nurbs {

using Point = std::array<double, 2>;

struct Curve
{
    int degree = 3;
    std::vector<double> knots;   // empty: clamped uniform (periodic: uniform, wrapped)
    std::vector<Point> controls;
    std::vector<double> weights; // empty: all 1
    bool periodic = false;       // only used to build missing knots
};

enum class Refusal {
    None,
    Degree,      // below 1 or above kMaxDegree
    TooFewPoints,
    KnotCount,   // not controls + degree + 1
    KnotOrder,   // decreasing, or an empty parameter range
    Weights,     // wrong count, or not positive
    Tolerance,
    Overflow,    // points past the range of doubles
};

inline constexpr int kMaxDegree = 25;
inline constexpr int kMaxPoints = 4096;

struct Flattened
{
    std::vector<Point> points;
    Refusal refusal = Refusal::None;
};

// Points on the curve, no chord farther than about tolerance (drawing
// units) from it, at most maxPoints of them (beyond that the flattening
// gets coarser, never longer). A refused curve gives no points.
Flattened flatten(const Curve& curve, double tolerance, int maxPoints = kMaxPoints);

// A cubic through the points (centripetal Catmull-Rom, as Bézier pieces);
// CAD programs fit a global interpolating spline instead, which differs a
// little between the points but passes through the same ones.
Curve throughPoints(const std::vector<Point>& points);

// A tolerance of size/fraction, size being the diagonal of the points' box.
double relativeTolerance(const std::vector<Point>& points, double fraction);

} // namespace dxf::nurbs
