#pragma once

// Automation Variants as D-Bus variants, by the rules written in
// com.tarnwick.CadHost.xml. Both sides use this one codec.

#include "host/variant.h"

#include <QDBusVariant>
#include <QString>
#include <functional>

namespace cadproto {

// Where an object of a Variant lives; position is its element position when
// it sits in an array, else -1. May raise HostError.
using ObjectToPath = std::function<QString(const host::ObjectRef& object, qsizetype position)>;
// The object a path names; may raise HostError.
using PathToObject = std::function<host::ObjectRef(const QString& path)>;

// The value to wrap in a QDBusVariant (or to append as one).
QDBusVariant encodeVariant(const host::Variant& value, const ObjectToPath& objectPath);

// Takes what Qt demarshalled for a "v" argument (a QDBusVariant, or what it
// holds). A shape the rules do not know raises HostError.
host::Variant decodeVariant(const QVariant& value, const PathToObject& object);

} // namespace cadproto
