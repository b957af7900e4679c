#pragma once

#include "hosterror.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace host {

class HostObject;
using ObjectRef = std::shared_ptr<HostObject>;

class Variant;

// A one-dimensional automation array: any lower bound, elements in order.
struct VariantArray
{
    qint32 lowerBound = 0;
    std::vector<Variant> items;

    // In 64 bits: lowerBound - 1 for no element, never an overflow.
    qint64 upperBound() const;
    // Whether an array of this many elements from this lower bound keeps its
    // upper bound, and the index just past it, in 32 bits: a loop that steps
    // an index up to one past the upper bound then cannot overflow.
    static bool boundsFit(qint64 lower, qint64 count)
    {
        return count >= 0 && lower + count - 1 >= qint64(INT32_MIN) && lower + count <= qint64(INT32_MAX);
    }
    const Variant& at(qint32 index) const; // index between the bounds, else HostError
};

// The automation Variant: empty, integer, real, boolean, text, object or array.
class Variant
{
public:
    enum class Kind { Empty, Int, Double, Bool, Text, Object, Array };

    Variant() = default;
    Variant(qint32 v) : m_v(v) {}
    Variant(double v) : m_v(v) {}
    Variant(bool v) : m_v(v) {}
    Variant(const QString& v) : m_v(v) {}
    Variant(ObjectRef v) : m_v(std::move(v)) {}
    Variant(VariantArray v) : m_v(std::make_shared<const VariantArray>(std::move(v))) {}

    // An array of two reals, x at element 0 and y at element 1.
    static Variant point(double x, double y);

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isArray() const { return kind() == Kind::Array; }

    // Conversions follow the automation rules; what cannot be converted
    // (an array to text, a text that is no number) raises HostError.
    QString toText() const;
    double toDouble() const;
    qint32 toInt() const;
    bool toBool() const;
    const VariantArray& array() const;
    ObjectRef object() const;

    bool operator==(const Variant& other) const;

private:
    std::variant<std::monostate, qint32, double, bool, QString, ObjectRef,
                 std::shared_ptr<const VariantArray>> m_v;
};

} // namespace host
