#pragma once

#include <QStringView>
#include <optional>

namespace tarnwick {

// A decimal 32-bit signed integer: an optional sign and digits, nothing else
// (no blanks, no decimal point, nothing out of range).
std::optional<qint32> parseDecimalInt(QStringView text);

} // namespace tarnwick
