#pragma once

#include <QString>

namespace tarnwick {

// This user may make and replace files in the program's folder ("" is the
// current folder).
bool usableBesideProgram(const QString& folder);

} // namespace tarnwick
