#pragma once

// Opens DXF drawings into the host's drawing model.

#include "cadhost/model/drawingmodel.h"

#include <memory>

struct DxfDrawing;

namespace cad {

// Reads the drawing and opens it as the active one: DWGNAME and DWGPREFIX
// from its absolute path, limits from the header, model space in file order.
// Raises DxfError (naming the file, and the line where it can) when the file
// cannot be read; the model is then left as it was.
std::shared_ptr<Document> openDxfDrawing(HostModel& model, const QString& path);

// The model space of a drawing read from DXF.
QList<Entity> modelSpaceOf(const DxfDrawing& drawing);

} // namespace cad
