#pragma once

// Automation Variants as D-Bus variants, by the rules written in
// com.tarnwick.CadHost.xml. Both sides use this one codec.

#include "host/variant.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QString>
#include <functional>

namespace cadproto {

// Where an object of a Variant lives; position is its element position when
// it sits in an array, else -1. May raise HostError.
using ObjectToPath = std::function<QString(const host::ObjectRef& object, qsizetype position)>;
// The object a path names; may raise HostError.
using PathToObject = std::function<host::ObjectRef(const QString& path)>;

// Ends the array or structure it began when it goes out of scope, also when
// decoding throws inside: the nested demarshaller holds the whole message and
// is freed only by the matching end call.
class ArrayReading
{
public:
    explicit ArrayReading(const QDBusArgument& arg) : m_arg(arg) { m_arg.beginArray(); }
    ~ArrayReading() { m_arg.endArray(); }
    ArrayReading(const ArrayReading&) = delete;
    ArrayReading& operator=(const ArrayReading&) = delete;

private:
    const QDBusArgument& m_arg;
};

class StructureReading
{
public:
    explicit StructureReading(const QDBusArgument& arg) : m_arg(arg) { m_arg.beginStructure(); }
    ~StructureReading() { m_arg.endStructure(); }
    StructureReading(const StructureReading&) = delete;
    StructureReading& operator=(const StructureReading&) = delete;

private:
    const QDBusArgument& m_arg;
};

// The value to wrap in a QDBusVariant (or to append as one).
QDBusVariant encodeVariant(const host::Variant& value, const ObjectToPath& objectPath);

// Takes what Qt demarshalled for a "v" argument (a QDBusVariant, or what it
// holds). A shape the rules do not know raises HostError.
host::Variant decodeVariant(const QVariant& value, const PathToObject& object);

} // namespace cadproto
