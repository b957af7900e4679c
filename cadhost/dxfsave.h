#pragma once

// Saves drawings of the host's model back to their DXF files.

#include "cadhost/model/drawingmodel.h"

namespace cad {

// Saves drawing `index` (in the host's order) to the file it was read from.
// Only the attribute values that changed since it was read or last saved are
// rewritten, encoded as the file requires; every other byte stays as it was.
// The file as it was is kept beside it as <base name>.bak; the new one
// replaces it atomically (a temporary file in the same folder, then a
// rename). Raises HostError, leaving file and model as they were, when the
// index names no drawing, the drawing has no file, the file was changed by
// someone else since, or it cannot be written.
void saveDrawing(HostModel& model, int index);

// Where saveDrawing keeps the previous file of `path`.
QString backupPathOf(const QString& path);

} // namespace cad
