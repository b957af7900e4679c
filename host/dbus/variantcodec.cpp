/*
 * Encoding picks a Qt type by the value's kind, so that Qt marshals it as a D-Bus variant;
 * decoding goes by the type or signature that arrived. Arrays may nest, so both directions
 * recurse: encodeValue through encodeArray and elements, decodeVariant through decodeArgument and
 * decodeElements. Objects do not cross the bus themselves: the caller's functions swap each for a
 * path on the way out and back on the way in, and what those functions throw ends the whole
 * conversion. A shape without a branch ends in badShape.
 */
#include "variantcodec.h"

#include "pagetypes.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace cadproto {
namespace {

using host::HostError;
using host::Variant;
using host::VariantArray;
using Kind = Variant::Kind;

// Declared ahead because elements calls it for each item, and it comes back to elements when an
// item is itself an array.
QVariant encodeValue(const Variant& value, const ObjectToPath& objectPath, qsizetype position);

// "av": Qt sends each element of a QVariantList as a variant.
QVariantList elements(const VariantArray& array, const ObjectToPath& objectPath)
{
    QVariantList items;
    items.reserve(qsizetype(array.items.size()));
    // The position handed on counts from 0 whatever the array's lower bound is.
    for (size_t i = 0; i < array.items.size(); ++i)
        items.append(encodeValue(array.items[i], objectPath, qsizetype(i)));
    return items;
}

// False for an empty array, where std::all_of alone would be true. An empty array thus goes out as
// an empty "av" instead of passing for a list of reals.
bool allOf(const VariantArray& array, Kind kind)
{
    return !array.items.empty()
        && std::all_of(array.items.begin(), array.items.end(),
                       [kind](const Variant& v) { return v.kind() == kind; });
}

// Arrays as values Qt marshals when it sends them (not marshalled here), so
// that an answer's size can be counted before it is sent (wiresize.h).
QVariant encodeArray(const VariantArray& array, const ObjectToPath& objectPath)
{
    // Tested before the typed lists, which have no room for a bound: they decode with lower bound
    // 0. Reals 2.5 and 3.5 counted from 1 therefore travel as the bound 1 and two variants.
    if (array.lowerBound != 0) {
        registerTypes(); // Qt marshals it by the registered operators
        return QVariant::fromValue(LowerBoundArray{array.lowerBound, elements(array, objectPath)});
    }
    // A typed list needs every element of one kind. A single Int among reals sends the array to
    // the list of variants below, so that the Int comes back as an Int.
    if (allOf(array, Kind::Double)) {
        QList<double> numbers;
        numbers.reserve(qsizetype(array.items.size()));
        for (const Variant& v : array.items)
            numbers.append(v.toDouble());
        return QVariant::fromValue(numbers);
    }
    if (allOf(array, Kind::Text)) {
        QStringList texts;
        texts.reserve(qsizetype(array.items.size()));
        for (const Variant& v : array.items)
            texts.append(v.toText());
        return texts;
    }
    if (allOf(array, Kind::Object)) {
        QList<QDBusObjectPath> paths;
        paths.reserve(qsizetype(array.items.size()));
        for (size_t i = 0; i < array.items.size(); ++i)
            paths.append(QDBusObjectPath(objectPath(array.items[i].object(), qsizetype(i))));
        return QVariant::fromValue(paths);
    }
    return elements(array, objectPath);
}

QVariant encodeValue(const Variant& value, const ObjectToPath& objectPath, qsizetype position)
{
    switch (value.kind()) {
    // A zero byte stands for Empty; decodeVariant turns it back, and no other kind is sent as a
    // byte.
    case Kind::Empty: return QVariant::fromValue(uchar(0));
    case Kind::Int: return QVariant::fromValue(int(value.toInt()));
    case Kind::Double: return QVariant::fromValue(value.toDouble());
    case Kind::Bool: return QVariant::fromValue(value.toBool());
    case Kind::Text: return QVariant::fromValue(value.toText());
    case Kind::Object: return QVariant::fromValue(QDBusObjectPath(objectPath(value.object(), position)));
    // The position is not passed on: an object in a nested array is reported by its index in the
    // inner array.
    case Kind::Array: return encodeArray(value.array(), objectPath);
    }
    return {};
}

[[noreturn]] void badShape(const QString& what)
{
    throw HostError(QStringLiteral("CAD ホストの値の形式が正しくありません (%1)").arg(what));
}

// Reads the "av" at the argument's current place, so a bound in front of it must have been taken
// out already.
Variant decodeElements(const QDBusArgument& arg, qint32 lowerBound, const PathToObject& object)
{
    VariantArray array;
    array.lowerBound = lowerBound;
    {
        // The inner block ends the array before the bounds are checked, and before a structure
        // around it is ended.
        const ArrayReading reading(arg);
        while (!arg.atEnd()) {
            QDBusVariant element;
            arg >> element;
            array.items.push_back(decodeVariant(element.variant(), object));
        }
    }
    // The bound comes from the sender. From 2147483646 one element fits, but two would put the
    // index past the end at 2147483648, so they are refused.
    if (!VariantArray::boundsFit(lowerBound, qint64(array.items.size())))
        throw HostError(QStringLiteral("配列の上限が範囲外です"));
    return Variant(std::move(array));
}

// T has to be the element type that the signature names. The lower bound stays 0, since these
// shapes carry none.
template <class T, class Make>
Variant decodeArrayOf(const QDBusArgument& arg, Make make)
{
    VariantArray array;
    const ArrayReading reading(arg);
    while (!arg.atEnd()) {
        T element;
        arg >> element;
        array.items.push_back(make(element));
    }
    return Variant(std::move(array));
}

Variant decodeArgument(const QDBusArgument& arg, const PathToObject& object)
{
    // Taken before anything is read, because it describes the current place in the message.
    const QString signature = arg.currentSignature();
    if (signature == u"ad")
        return decodeArrayOf<double>(arg, [](double d) { return Variant(d); });
    // encodeArray sends whole numbers and booleans as "av", yet the typed forms are accepted too.
    if (signature == u"ai")
        return decodeArrayOf<int>(arg, [](int i) { return Variant(qint32(i)); });
    if (signature == u"ab")
        return decodeArrayOf<bool>(arg, [](bool b) { return Variant(b); });
    if (signature == u"as")
        return decodeArrayOf<QString>(arg, [](const QString& s) { return Variant(s); });
    if (signature == u"ao")
        return decodeArrayOf<QDBusObjectPath>(
            arg, [&object](const QDBusObjectPath& p) { return Variant(object(p.path())); });
    if (signature == u"av")
        return decodeElements(arg, 0, object);
    if (signature == u"(iav)") {
        // Fields come in the order of the signature: the bound, then the elements. This guard
        // outlives the one for the array in decodeElements, so the ends nest properly.
        const StructureReading reading(arg);
        int lowerBound = 0;
        arg >> lowerBound;
        return decodeElements(arg, lowerBound, object);
    }
    badShape(signature);
}

} // namespace

QDBusVariant encodeVariant(const Variant& value, const ObjectToPath& objectPath)
{
    // -1 says that the value itself does not sit in an array.
    return QDBusVariant(encodeValue(value, objectPath, -1));
}

Variant decodeVariant(const QVariant& value, const PathToObject& object)
{
    const QMetaType type = value.metaType();
    // Peels off variants within variants until a plain value is left.
    if (type == QMetaType::fromType<QDBusVariant>())
        return decodeVariant(qvariant_cast<QDBusVariant>(value).variant(), object);
    // Qt leaves most arrays and structures unread in a QDBusArgument; a list of strings can also
    // arrive ready-made, as handled below.
    if (type == QMetaType::fromType<QDBusArgument>())
        return decodeArgument(qvariant_cast<QDBusArgument>(value), object);
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return Variant(object(qvariant_cast<QDBusObjectPath>(value).path()));
    switch (type.id()) {
    case QMetaType::UChar:
        // Only zero means Empty. Any other byte leaves the switch and is refused.
        if (value.value<uchar>() == 0)
            return Variant();
        break;
    case QMetaType::Int: return Variant(qint32(value.toInt()));
    case QMetaType::Short:
    case QMetaType::UShort: return Variant(qint32(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // Unsigned on its own: 2^64-1 taken as a signed number would be -1.
        const qulonglong n = value.toULongLong();
        // 3000000000 is refused here instead of wrapping to a negative qint32.
        if (n <= qulonglong(std::numeric_limits<qint32>::max()))
            return Variant(qint32(n));
        break;
    }
    case QMetaType::LongLong: {
        const qlonglong n = value.toLongLong();
        // Both ends are checked before narrowing: -5 becomes an Int, 2147483648 is refused.
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return Variant(qint32(n));
        break;
    }
    case QMetaType::Double: return Variant(value.toDouble());
    case QMetaType::Bool: return Variant(value.toBool());
    case QMetaType::QString: return Variant(value.toString());
    case QMetaType::QStringList: {
        VariantArray array;
        for (const QString& s : value.toStringList())
            array.items.emplace_back(s);
        return Variant(std::move(array));
    }
    default: break;
    }
    badShape(QString::fromLatin1(type.name()));
}

} // namespace cadproto
