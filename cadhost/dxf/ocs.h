#pragma once

// Object coordinate systems: a plane's points given in the "arbitrary axis"
// system of its extrusion direction, mapped to world x and y.

#include <array>
#include <cmath>

namespace dxf {

class Ocs
{
public:
    Ocs() = default; // the world system
    Ocs(double nx, double ny, double nz)
    {
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len == 0 || (nx == 0 && ny == 0 && nz > 0))
            return;
        const double n[3] = {nx / len, ny / len, nz / len};
        double ax[3];
        if (std::fabs(n[0]) < 1.0 / 64 && std::fabs(n[1]) < 1.0 / 64)
            cross(kWorldY, n, ax); // world Y × N
        else
            cross(kWorldZ, n, ax); // world Z × N
        normalize(ax);
        double ay[3];
        cross(n, ax, ay);
        normalize(ay);
        for (int i = 0; i < 3; ++i) {
            m_x[i] = ax[i];
            m_y[i] = ay[i];
            m_z[i] = n[i];
        }
        m_world = false;
    }

    std::array<double, 2> point(double x, double y, double z) const
    {
        if (m_world)
            return {x, y};
        return {x * m_x[0] + y * m_y[0] + z * m_z[0], x * m_x[1] + y * m_y[1] + z * m_z[1]};
    }
    std::array<double, 2> vector(double x, double y) const { return point(x, y, 0); }
    // The plane lies flat (extrusion ±Z): arcs stay circular when seen from above.
    bool flat() const { return m_world || std::fabs(std::fabs(m_z[2]) - 1) < 1e-9; }
    // Seen from above, the plane's x and y swap their sense.
    bool mirrored() const { return !m_world && m_x[0] * m_y[1] - m_x[1] * m_y[0] < 0; }

private:
    static constexpr double kWorldY[3] = {0, 1, 0};
    static constexpr double kWorldZ[3] = {0, 0, 1};
    static void cross(const double* a, const double* b, double* out)
    {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    }
    static void normalize(double* v)
    {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0) {
            for (int i = 0; i < 3; ++i)
                v[i] /= len;
        }
    }

    bool m_world = true;
    double m_x[3]{1, 0, 0}, m_y[3]{0, 1, 0}, m_z[3]{0, 0, 1};
};

} // namespace dxf
