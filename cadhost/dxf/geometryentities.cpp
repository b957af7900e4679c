// Entities beyond lines, curves, texts, hatches and blocks: construction
// lines, meshes, multilines, images and the like. Dimensions, leaders,
// multileaders and tables are in geometryannotations.cpp.

#include "groupvalues.h"

namespace dxf {

bool GeometryBuilder::otherEntity(std::string_view type, Groups g)
{
    if (annotation(type, g))
        return true;
    return false;
}

} // namespace dxf
