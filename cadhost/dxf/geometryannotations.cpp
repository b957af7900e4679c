// Annotations: dimensions, leaders, multileaders and tables.

#include "groupvalues.h"

namespace dxf {

bool GeometryBuilder::annotation(std::string_view, Groups)
{
    return false;
}

} // namespace dxf
