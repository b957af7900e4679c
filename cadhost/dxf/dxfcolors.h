#pragma once

#include <QtGlobal>
#include <array>

namespace dxf {

// RGB (0xRRGGBB) of each AutoCAD Color Index.
extern const std::array<quint32, 256> kAciRgb;

} // namespace dxf
