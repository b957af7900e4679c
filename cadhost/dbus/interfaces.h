#pragma once

// Which D-Bus interfaces an object path has: fixed ones by the kind of
// object, and at most one that the object is asked for (interface query).

#include "protocol.h"

#include "host/automation.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace cadhost {

struct PathInterfaces
{
    QStringList fixed;
    std::optional<host::InterfaceId> queried;
};

PathInterfaces interfacesOf(cadproto::ObjectPath::Kind kind);

// The interface ID a D-Bus interface name stands for, if it is one.
std::optional<host::InterfaceId> interfaceIdOf(const QString& dbusName);

// Empty when host::interfaceInfo and com.tarnwick.CadHost.xml agree on the
// names of the queried interfaces, else what differs.
QString interfaceNameMismatch();

} // namespace cadhost
