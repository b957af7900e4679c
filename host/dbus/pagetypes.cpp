/*
 * Gives Qt's D-Bus marshaller a way to send and read the structured values of the link.
 * registerTypes() enters each struct and its list forms in the meta-type system, and each operator
 * pair then writes and reads one struct as one D-Bus structure. The wire carries no field names,
 * only positions, so both operators of a pair must name the fields in the same order, and that
 * order must match the signature noted in pagetypes.h. Nested values go through the same
 * operators: streaming a DocumentEntry runs those of Outcome for its variables and its model
 * space.
 */
#include "pagetypes.h"

#include <QDBusMetaType>
#include <mutex>

namespace cadproto {

void registerTypes()
{
    static std::once_flag once;
    // A thread that calls while another is still registering waits here, so every type is known
    // once registerTypes() returns.
    std::call_once(once, [] {
        // Inner types first: a type's signature is worked out from its parts.
        qDBusRegisterMetaType<Outcome>();
        // A list is a meta type of its own; registering the element does not cover it.
        qDBusRegisterMetaType<QList<Outcome>>();
        qDBusRegisterMetaType<DocumentEntry>();
        qDBusRegisterMetaType<QList<DocumentEntry>>();
        qDBusRegisterMetaType<AttributeEntry>();
        qDBusRegisterMetaType<QList<AttributeEntry>>();
        qDBusRegisterMetaType<BlockEntry>();
        qDBusRegisterMetaType<QList<BlockEntry>>();
        qDBusRegisterMetaType<ReadErrorEntry>();
        qDBusRegisterMetaType<QList<ReadErrorEntry>>();
        qDBusRegisterMetaType<DrawingEntry>();
        qDBusRegisterMetaType<QList<DrawingEntry>>();
        qDBusRegisterMetaType<CommandEntry>();
        qDBusRegisterMetaType<QList<CommandEntry>>();
        qDBusRegisterMetaType<CommandResultEntry>();
        qDBusRegisterMetaType<QList<CommandResultEntry>>();
        // Needs no inner type first: its items are a QVariantList, which Qt D-Bus already sends as
        // av.
        qDBusRegisterMetaType<LowerBoundArray>();
    });
}

// Qt refuses to marshal an invalid variant, which would spoil the whole message, so a failed read
// with no value, {false, "x", unset}, goes out as (false, "x", byte 0).
QDBusArgument& operator<<(QDBusArgument& arg, const Outcome& v)
{
    arg.beginStructure();
    arg << v.ok << v.error;
    // A variant must hold something: unset is the empty Variant.
    if (v.value.variant().isValid())
        arg << v.value;
    else
        arg << QDBusVariant(QVariant::fromValue(uchar(0)));
    arg.endStructure();
    return arg;
}

// An unset value does not come back unset: the reader gets a valid variant holding byte 0. Success
// or failure is carried by ok alone.
const QDBusArgument& operator>>(const QDBusArgument& arg, Outcome& v)
{
    arg.beginStructure();
    arg >> v.ok >> v.error >> v.value;
    arg.endStructure();
    return arg;
}

// The path must be set before sending, as D-Bus has no empty object path. The variables travel
// without their names, so the reader matches them by position to the names it asked for.
QDBusArgument& operator<<(QDBusArgument& arg, const DocumentEntry& v)
{
    arg.beginStructure();
    arg << v.path << v.variables << v.modelSpace;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DocumentEntry& v)
{
    arg.beginStructure();
    arg >> v.path >> v.variables >> v.modelSpace;
    arg.endStructure();
    return arg;
}

// Tag and text are both strings: swapping them in one operator only would keep the signature (bss)
// valid and silently exchange the two.
QDBusArgument& operator<<(QDBusArgument& arg, const AttributeEntry& v)
{
    arg.beginStructure();
    arg << v.accepts << v.tag << v.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AttributeEntry& v)
{
    arg.beginStructure();
    arg >> v.accepts >> v.tag >> v.text;
    arg.endStructure();
    return arg;
}

// An empty attribute list is still sent with its element signature, which Qt takes from the
// registration of AttributeEntry.
QDBusArgument& operator<<(QDBusArgument& arg, const BlockEntry& v)
{
    arg.beginStructure();
    arg << v.entity << v.name << v.hasAttributes << v.lowerBound << v.attributes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, BlockEntry& v)
{
    arg.beginStructure();
    arg >> v.entity >> v.name >> v.hasAttributes >> v.lowerBound >> v.attributes;
    arg.endStructure();
    return arg;
}

// Three numbers in a row, so a changed order would pass the signature check unnoticed. A failed
// Name read of entity 7 goes out as (7, 3, -1, message): 3 is Read::Name, and -1 says that no
// attribute element is meant.
QDBusArgument& operator<<(QDBusArgument& arg, const ReadErrorEntry& v)
{
    arg.beginStructure();
    arg << v.entity << v.read << v.element << v.message;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ReadErrorEntry& v)
{
    arg.beginStructure();
    arg >> v.entity >> v.read >> v.element >> v.message;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DrawingEntry& v)
{
    arg.beginStructure();
    arg << v.id << v.name << v.path << v.active;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DrawingEntry& v)
{
    arg.beginStructure();
    arg >> v.id >> v.name >> v.path >> v.active;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const CommandEntry& v)
{
    arg.beginStructure();
    arg << v.document << v.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, CommandEntry& v)
{
    arg.beginStructure();
    arg >> v.document >> v.text;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const CommandResultEntry& v)
{
    arg.beginStructure();
    arg << v.command << v.done << v.message;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, CommandResultEntry& v)
{
    arg.beginStructure();
    arg >> v.command >> v.done >> v.message;
    arg.endStructure();
    return arg;
}

// Items of different types can share the array because each is wrapped in a variant. With
// lowerBound 1 and three items, the indexes run from 1 to 3.
QDBusArgument& operator<<(QDBusArgument& arg, const LowerBoundArray& v)
{
    arg.beginStructure();
    arg << v.lowerBound << v.items;
    arg.endStructure();
    return arg;
}

// An item that is itself a structure arrives as a QDBusArgument inside its variant and still has
// to be unpacked by the caller.
const QDBusArgument& operator>>(const QDBusArgument& arg, LowerBoundArray& v)
{
    arg.beginStructure();
    arg >> v.lowerBound >> v.items;
    arg.endStructure();
    return arg;
}

} // namespace cadproto
