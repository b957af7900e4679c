#include "variant.h"

#include <cmath>
#include <limits>

namespace host {

// Out of line: Variant is complete only below its class.
qint64 VariantArray::upperBound() const
{
    return qint64(lowerBound) + qint64(items.size()) - 1;
}

const Variant& VariantArray::at(qint32 index) const
{
    // With lower bound 1, index 1 is offset 0 and index 0 is offset -1, which is refused. The
    // difference of two 32-bit numbers may need the 64 bits.
    const qint64 offset = qint64(index) - lowerBound;
    if (offset < 0 || offset >= qint64(items.size()))
        throw HostError(QStringLiteral("配列の範囲外です (%1)").arg(index));
    return items[size_t(offset)];
}

Variant Variant::point(double x, double y)
{
    VariantArray a;
    a.items = {Variant(x), Variant(y)};
    return Variant(std::move(a));
}

QString Variant::toText() const
{
    switch (kind()) {
    case Kind::Empty: return QString();
    case Kind::Int: return QString::number(std::get<qint32>(m_v));
    // Fifteen significant digits drop the binary remainder: 0.1 + 0.2 gives "0.3".
    case Kind::Double: return QString::number(std::get<double>(m_v), 'g', 15);
    case Kind::Bool: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text: return std::get<QString>(m_v);
    case Kind::Object:
    case Kind::Array: break;
    }
    throw HostError(QStringLiteral("値を文字列に変換できません"));
}

double Variant::toDouble() const
{
    switch (kind()) {
    case Kind::Empty: return 0.0;
    case Kind::Int: return std::get<qint32>(m_v);
    case Kind::Double: return std::get<double>(m_v);
    // True counts as -1 in automation, so toInt of a true value is -1 too.
    case Kind::Bool: return std::get<bool>(m_v) ? -1.0 : 0.0;
    case Kind::Text: {
        bool ok = false;
        // Spaces around the number are allowed, but an empty text raises, unlike Empty, which
        // gives 0.
        const double d = std::get<QString>(m_v).trimmed().toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    case Kind::Object:
    case Kind::Array: break;
    }
    throw HostError(QStringLiteral("値を数値に変換できません"));
}

qint32 Variant::toInt() const
{
    if (kind() == Kind::Int)
        return std::get<qint32>(m_v);
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double d = std::nearbyint(toDouble());
    // Written as a negation so that NaN, which fails every comparison, raises as well.
    if (!(d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max()))
        throw HostError(QStringLiteral("値が整数の範囲外です"));
    return static_cast<qint32>(d);
}

bool Variant::toBool() const
{
    if (kind() == Kind::Bool)
        return std::get<bool>(m_v);
    return toDouble() != 0.0;
}

const VariantArray& Variant::array() const
{
    if (kind() != Kind::Array)
        throw HostError(QStringLiteral("値が配列ではありません"));
    // The reference points into the shared array and is valid only while some Variant still holds
    // it.
    return *std::get<std::shared_ptr<const VariantArray>>(m_v);
}

ObjectRef Variant::object() const
{
    // A null reference still has the kind Object, so it is tested separately.
    if (kind() != Kind::Object || !std::get<ObjectRef>(m_v))
        throw HostError(QStringLiteral("値がオブジェクトではありません"));
    return std::get<ObjectRef>(m_v);
}

bool Variant::operator==(const Variant& other) const
{
    if (kind() != other.kind())
        return false;
    // Arrays are held by shared_ptr, whose own comparison would look at addresses, so they are
    // compared by bound and elements below. Objects are equal only as the same pointer, and the
    // integer 1 differs from the real 1.0.
    if (kind() != Kind::Array)
        return m_v == other.m_v;
    const VariantArray& a = array();
    const VariantArray& b = other.array();
    return a.lowerBound == b.lowerBound && a.items == b.items;
}

} // namespace host
