#pragma once

// What a plot's file names hold, looked at without opening them (opening a
// pipe would wait for its other end).

#include <QString>

namespace cadplot {

// Whether a file, folder or link (even a broken one) has this name.
bool nameTaken(const QString& path);

// Whether something that is no regular file (a folder, pipe, device) has
// this name; false when nothing has it.
bool holdsNoRegularFile(const QString& path);

} // namespace cadplot
