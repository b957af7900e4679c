#include "wiresize.h"

#include "pagetypes.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>

namespace cadproto {
namespace {

// Every value may be preceded by up to 7 bytes of alignment; strings and
// arrays carry a 4-byte length; strings end with a NUL.
constexpr qint64 kSlot = 8;
constexpr qint64 kLength = 4 + 1;
// A variant's own signature: those of the Variant rules are a few letters.
constexpr qint64 kSignature = 16;

qint64 text(const QString& s)
{
    return kSlot + kLength + utf8Size(s);
}

// Sizes add up; one unknown part makes the whole unknown.
struct Sum
{
    qint64 bytes = 0;
    bool known = true;
    void add(qint64 n)
    {
        if (n < 0)
            known = false;
        else
            bytes += n;
    }
    qint64 value() const { return known ? bytes : -1; }
};

qint64 size(const Outcome& v)
{
    Sum s;
    s.add(3 * kSlot + text(v.error));
    s.add(kSlot + kSignature + wireSize(v.value.variant()));
    return s.value();
}

qint64 size(const AttributeEntry& v)
{
    return 2 * kSlot + text(v.tag) + text(v.text);
}

qint64 size(const BlockEntry& v)
{
    qint64 n = 4 * kSlot + text(v.name) + kSlot + kLength;
    for (const AttributeEntry& a : v.attributes)
        n += size(a);
    return n;
}

qint64 size(const ReadErrorEntry& v)
{
    return 4 * kSlot + text(v.message);
}

qint64 size(const DrawingEntry& v)
{
    return 3 * kSlot + text(v.name) + text(v.path);
}

qint64 size(const CommandEntry& v)
{
    return 2 * kSlot + text(v.text);
}

qint64 size(const CommandResultEntry& v)
{
    return 2 * kSlot + text(v.command) + text(v.message);
}

qint64 size(const DocumentEntry& v)
{
    Sum s;
    s.add(kSlot + text(v.path.path()) + kSlot + kLength);
    for (const Outcome& o : v.variables)
        s.add(size(o));
    s.add(size(v.modelSpace));
    return s.value();
}

qint64 size(const LowerBoundArray& v)
{
    Sum s;
    s.add(2 * kSlot + kSlot + kLength);
    for (const QVariant& item : v.items)
        s.add(kSlot + kSignature + wireSize(item));
    return s.value();
}

template <class T>
bool listOf(const QVariant& value, qint64* n)
{
    if (value.metaType() != QMetaType::fromType<QList<T>>())
        return false;
    Sum s;
    s.add(kSlot + kLength);
    for (const T& item : *static_cast<const QList<T>*>(value.constData()))
        s.add(size(item));
    *n = s.value();
    return true;
}

template <class T>
bool one(const QVariant& value, qint64* n)
{
    if (value.metaType() != QMetaType::fromType<T>())
        return false;
    *n = size(*static_cast<const T*>(value.constData()));
    return true;
}

} // namespace

qint64 utf8Size(const QString& s)
{
    qint64 n = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // A surrogate pair takes 4 bytes: 2 for each half.
        n += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
    }
    return n;
}

qint64 wireSize(const QVariant& value)
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return kSlot;
    case QMetaType::QString: return text(value.toString());
    case QMetaType::QByteArray: return kSlot + kLength + value.toByteArray().size();
    case QMetaType::QStringList: {
        qint64 n = kSlot + kLength;
        for (const QString& s : value.toStringList())
            n += text(s);
        return n;
    }
    case QMetaType::QVariantList: {
        Sum s;
        s.add(kSlot + kLength);
        for (const QVariant& item : value.toList())
            s.add(kSlot + kSignature + wireSize(item)); // each element a variant: its signature, then it
        return s.value();
    }
    default: break;
    }
    if (type == QMetaType::fromType<QDBusVariant>())
        return kSlot + kSignature + wireSize(qvariant_cast<QDBusVariant>(value).variant());
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return text(qvariant_cast<QDBusObjectPath>(value).path());
    if (type == QMetaType::fromType<QDBusSignature>())
        return text(qvariant_cast<QDBusSignature>(value).signature());
    if (type == QMetaType::fromType<QList<double>>())
        return kSlot + kLength + 8 * qvariant_cast<QList<double>>(value).size();
    if (type == QMetaType::fromType<QList<QDBusObjectPath>>()) {
        qint64 n = kSlot + kLength;
        for (const QDBusObjectPath& p : qvariant_cast<QList<QDBusObjectPath>>(value))
            n += text(p.path());
        return n;
    }
    qint64 n = 0;
    if (one<Outcome>(value, &n) || listOf<Outcome>(value, &n) || one<DocumentEntry>(value, &n)
        || listOf<DocumentEntry>(value, &n) || one<AttributeEntry>(value, &n) || listOf<AttributeEntry>(value, &n)
        || one<BlockEntry>(value, &n) || listOf<BlockEntry>(value, &n) || one<ReadErrorEntry>(value, &n)
        || listOf<ReadErrorEntry>(value, &n) || one<DrawingEntry>(value, &n) || listOf<DrawingEntry>(value, &n)
        || one<CommandEntry>(value, &n) || listOf<CommandEntry>(value, &n) || one<CommandResultEntry>(value, &n)
        || listOf<CommandResultEntry>(value, &n) || one<LowerBoundArray>(value, &n))
        return n;
    return -1;
}

qint64 wireSize(const QVariantList& values)
{
    Sum s;
    for (const QVariant& v : values)
        s.add(wireSize(v));
    return s.value();
}

} // namespace cadproto
