#pragma once

#include <QtGlobal>
#include <array>

namespace dxf {

// RGB (0xRRGGBB) of each AutoCAD Color Index.
extern const std::array<quint32, 256> kAciRgb;

// RGB on white paper of a resolved colour (ACI 1..255, or kTrueColor | RGB):
// ACI 7 and true-colour white are the screen's white, which plots black.
// Only exact white: a near-white stays as it is, as it would on screen.
quint32 paperRgb(qint32 color);

} // namespace dxf
