// Entities beyond lines, curves, texts, hatches and blocks: construction
// lines, meshes, multilines, multileaders, tables, images and the like.

#include "groupvalues.h"

namespace dxf {

bool GeometryBuilder::otherEntity(std::string_view, Groups)
{
    return false;
}

} // namespace dxf
