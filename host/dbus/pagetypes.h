#pragma once

// The structured D-Bus values of com.tarnwick.CadHost.xml: pages and the
// control answers. Call registerTypes() once before marshalling them.

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace cadproto {

// (bsv): the outcome of one automation read.
struct Outcome
{
    bool ok = false;
    QString error;
    QDBusVariant value; // sent as empty (byte 0) when unset
};

// (oa(bsv)(bsv)): a document of Documents.Page.
struct DocumentEntry
{
    QDBusObjectPath path;
    QList<Outcome> variables; // in the order asked
    Outcome modelSpace;
};

// (bss): an element of GetAttributes in ModelSpace.Page.
struct AttributeEntry
{
    bool accepts = false; // answers AttributeReference
    QString tag;
    QString text;
};

// (isbia(bss)): a block reference of ModelSpace.Page.
struct BlockEntry
{
    qint32 entity = 0;
    QString name;
    bool hasAttributes = false;
    qint32 lowerBound = 0;
    QList<AttributeEntry> attributes;
};

// (iiis): a read of ModelSpace.Page that failed.
struct ReadErrorEntry
{
    qint32 entity = 0;
    qint32 read = 0;
    qint32 element = -1;
    QString message;
};

// (tssb) and (ts): Control.ListDrawings and Control.CommandLog.
struct DrawingEntry
{
    quint64 id = 0;
    QString name;
    QString path;
    bool active = false;
};

struct CommandEntry
{
    quint64 document = 0;
    QString text;
};

// (sbs): a command's result in Document.SendCommand.
struct CommandResultEntry
{
    QString command;
    bool done = false;
    QString message;
};

// (iav): an automation array whose lower bound is not 0, as encoded.
struct LowerBoundArray
{
    qint32 lowerBound = 0;
    QVariantList items; // each sent as a variant
};

void registerTypes();

QDBusArgument& operator<<(QDBusArgument& arg, const Outcome& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, Outcome& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DocumentEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DocumentEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const AttributeEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, AttributeEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const BlockEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, BlockEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const ReadErrorEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, ReadErrorEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DrawingEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DrawingEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const CommandEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, CommandEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const CommandResultEntry& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, CommandResultEntry& v);
QDBusArgument& operator<<(QDBusArgument& arg, const LowerBoundArray& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, LowerBoundArray& v);

} // namespace cadproto

Q_DECLARE_METATYPE(cadproto::Outcome)
Q_DECLARE_METATYPE(cadproto::DocumentEntry)
Q_DECLARE_METATYPE(cadproto::AttributeEntry)
Q_DECLARE_METATYPE(cadproto::BlockEntry)
Q_DECLARE_METATYPE(cadproto::ReadErrorEntry)
Q_DECLARE_METATYPE(cadproto::DrawingEntry)
Q_DECLARE_METATYPE(cadproto::CommandEntry)
Q_DECLARE_METATYPE(cadproto::CommandResultEntry)
Q_DECLARE_METATYPE(cadproto::LowerBoundArray)
