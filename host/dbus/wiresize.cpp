/*
 * Adds up, from above, the bytes that values take in a D-Bus message. Walk::value looks at the
 * type a QVariant holds and adds fixed allowances for gaps, lengths and signatures to the content,
 * descending into variants, lists and the page structures. The exact and the quick count take the
 * same walk and differ only in how a text is measured. A type it does not know yields -1, which
 * Sum carries up to the caller.
 */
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
// Used for arrays as well, where the byte for the NUL is merely spare.
constexpr qint64 kLength = 4 + 1;
// A variant's own signature: those of the Variant rules are a few letters.
constexpr qint64 kSignature = 16;

// Sizes add up; one unknown part makes the whole unknown.
struct Sum
{
    qint64 bytes = 0;
    bool known = true;
    // Parts of 20, -1 and 8 give -1; plain addition would give 27, which looks like a real size.
    void add(qint64 n)
    {
        if (n < 0)
            known = false;
        else
            bytes += n;
    }
    qint64 value() const { return known ? bytes : -1; }
};

// One walk over the values. Exact counts each text's UTF-8 bytes; the quick
// walk takes 3 for every UTF-16 unit (UTF-8's most for one), which bounds
// the exact count without reading the texts.
struct Walk
{
    bool exact;

    // "abc" counts 8 + 5 + 3 = 16 exactly and 8 + 5 + 9 = 22 in the quick walk.
    qint64 text(const QString& s) const { return kSlot + kLength + (exact ? utf8Size(s) : 3 * qint64(s.size())); }

    qint64 size(const Outcome& v) const
    {
        Sum s;
        s.add(3 * kSlot + text(v.error));
        // The value is a variant, so it needs room for its own signature, and it is the part that
        // can be unknown.
        s.add(kSlot + kSignature + value(v.value.variant()));
        return s.value();
    }
    // A text's size is never unknown, so entries that vary only by their texts add up without Sum.
    // Those that hold variants need it.
    qint64 size(const AttributeEntry& v) const { return 2 * kSlot + text(v.tag) + text(v.text); }
    qint64 size(const BlockEntry& v) const
    {
        // The last slot and length belong to the attribute array and count even when it is empty.
        qint64 n = 4 * kSlot + text(v.name) + kSlot + kLength;
        for (const AttributeEntry& a : v.attributes)
            n += size(a);
        return n;
    }
    qint64 size(const ReadErrorEntry& v) const { return 4 * kSlot + text(v.message); }
    qint64 size(const DrawingEntry& v) const { return 3 * kSlot + text(v.name) + text(v.path); }
    qint64 size(const CommandEntry& v) const { return 2 * kSlot + text(v.text); }
    qint64 size(const CommandResultEntry& v) const { return 2 * kSlot + text(v.command) + text(v.message); }
    qint64 size(const DocumentEntry& v) const
    {
        // One variable of unknown size makes the document unknown, and with it a list of
        // documents.
        Sum s;
        s.add(kSlot + text(v.path.path()) + kSlot + kLength);
        for (const Outcome& o : v.variables)
            s.add(size(o));
        s.add(size(v.modelSpace));
        return s.value();
    }
    qint64 size(const LowerBoundArray& v) const
    {
        Sum s;
        s.add(2 * kSlot + kSlot + kLength);
        for (const QVariant& item : v.items)
            s.add(kSlot + kSignature + value(item));
        return s.value();
    }

    // True means that the type matched, not that the size is known: *n may still be -1. The cast
    // is valid only after the exact type comparison, and it reads the list in place without
    // copying it.
    template <class T>
    bool listOf(const QVariant& v, qint64* n) const
    {
        if (v.metaType() != QMetaType::fromType<QList<T>>())
            return false;
        Sum s;
        s.add(kSlot + kLength);
        for (const T& item : *static_cast<const QList<T>*>(v.constData()))
            s.add(size(item));
        *n = s.value();
        return true;
    }

    // The same for a single value; the overload of size is chosen by T.
    template <class T>
    bool one(const QVariant& v, qint64* n) const
    {
        if (v.metaType() != QMetaType::fromType<T>())
            return false;
        *n = size(*static_cast<const T*>(v.constData()));
        return true;
    }

    qint64 value(const QVariant& value) const;

    // Arguments follow one another in the message, so no array length is added, unlike for a
    // QVariantList held as one value.
    qint64 values(const QVariantList& values) const
    {
        Sum s;
        for (const QVariant& v : values)
            s.add(value(v));
        return s.value();
    }
};

qint64 Walk::value(const QVariant& value) const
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
    // A whole slot for each scalar also covers the gaps between them: a byte and then a double
    // count 16, which is 1 + 7 of gap + 8.
    case QMetaType::Double: return kSlot;
    case QMetaType::QString: return text(value.toString());
    case QMetaType::QByteArray: return kSlot + kLength + value.toByteArray().size();
    case QMetaType::QStringList: {
        qint64 n = kSlot + kLength;
        for (const QString& s : value.toStringList())
            n += text(s);
        return n;
    }
    // Two integers count 13 for the list and 8 + 16 + 8 for each, 77 in all.
    case QMetaType::QVariantList: {
        Sum s;
        s.add(kSlot + kLength);
        for (const QVariant& item : value.toList())
            s.add(kSlot + kSignature + this->value(item)); // each element a variant: its signature, then it
        return s.value();
    }
    default: break;
    }
    if (type == QMetaType::fromType<QDBusVariant>())
        return kSlot + kSignature + this->value(qvariant_cast<QDBusVariant>(value).variant());
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return text(qvariant_cast<QDBusObjectPath>(value).path());
    if (type == QMetaType::fromType<QDBusSignature>())
        return text(qvariant_cast<QDBusSignature>(value).signature());
    // Doubles lie back to back with no signatures: 1000 of them count 8013, against 32013 as a
    // list of variants.
    if (type == QMetaType::fromType<QList<double>>())
        return kSlot + kLength + 8 * qvariant_cast<QList<double>>(value).size();
    if (type == QMetaType::fromType<QList<QDBusObjectPath>>()) {
        qint64 n = kSlot + kLength;
        for (const QDBusObjectPath& p : qvariant_cast<QList<QDBusObjectPath>>(value))
            n += text(p.path());
        return n;
    }
    qint64 n = 0;
    // The chain stops at the first matching type. A further structure needs both a size overload
    // and a place here, else it counts as unknown.
    if (one<Outcome>(value, &n) || listOf<Outcome>(value, &n) || one<DocumentEntry>(value, &n)
        || listOf<DocumentEntry>(value, &n) || one<AttributeEntry>(value, &n) || listOf<AttributeEntry>(value, &n)
        || one<BlockEntry>(value, &n) || listOf<BlockEntry>(value, &n) || one<ReadErrorEntry>(value, &n)
        || listOf<ReadErrorEntry>(value, &n) || one<DrawingEntry>(value, &n) || listOf<DrawingEntry>(value, &n)
        || one<CommandEntry>(value, &n) || listOf<CommandEntry>(value, &n) || one<CommandResultEntry>(value, &n)
        || listOf<CommandResultEntry>(value, &n) || one<LowerBoundArray>(value, &n))
        return n;
    return -1;
}

} // namespace

qint64 utf8Size(const QString& s)
{
    // Goes by UTF-16 unit: "aé漢" gives 1 + 2 + 3 = 6.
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
    return Walk{true}.value(value);
}

qint64 wireSize(const QVariantList& values)
{
    return Walk{true}.values(values);
}

qint64 wireSizeBound(const QVariantList& values)
{
    // An unknown type gives -1 here too, so test for that before comparing with a limit.
    return Walk{false}.values(values);
}

} // namespace cadproto
