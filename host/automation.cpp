/*
 * Maps each queryable automation interface to its GUID and its D-Bus name through one constant
 * table.
 */
#include "automation.h"

namespace host {

const InterfaceInfo& interfaceInfo(InterfaceId id)
{
    // Rows must stand in the enum's order: the lookup indexes by the enum's value.
    static const InterfaceInfo table[] = {
        {InterfaceId::Application, "{D48F17B7-773E-4238-A6C6-B2BBEBAA9A1E}",
         "com.tarnwick.CadHost.Application"},
        {InterfaceId::BlockReference, "{A40DEA37-8356-415A-B3AC-E087819C6301}",
         "com.tarnwick.CadHost.BlockReference"},
        {InterfaceId::AttributeReference, "{090EF3DE-E74D-44C0-8B8B-89D0A79FBE52}",
         "com.tarnwick.CadHost.AttributeReference"},
    };
    return table[static_cast<int>(id)];
}

} // namespace host
