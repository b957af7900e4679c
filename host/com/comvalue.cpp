/*
 * Converts values between COM's VARIANT and host::Variant, in both directions. fromVariant
 * resolves references first, hands arrays to fromArray and maps the rest by type tag; fromArray
 * comes back to it for elements that are themselves VARIANTs. toVariant recurses in the same way
 * when it fills a mixed array. Objects cross only through the caller's wrap and unwrap functions.
 * A round trip can change a value's type, since integers narrow to 32 bits or become doubles, and
 * dates and currency come in as doubles.
 */
#include "comvalue.h"

#include <limits>

namespace hostcom {
namespace {

using host::HostError;
using host::Variant;
using host::VariantArray;

// The array's elements, locked while it is read.
class ArrayAccess
{
public:
    explicit ArrayAccess(SAFEARRAY* array) : m_array(array)
    {
        // A throw here skips the destructor, so an array that was never locked is not unlocked.
        if (FAILED(SafeArrayAccessData(array, &m_data)))
            throw HostError(QStringLiteral("CAD ホストの配列を読めません"));
    }
    ~ArrayAccess() { SafeArrayUnaccessData(m_array); }
    ArrayAccess(const ArrayAccess&) = delete;
    ArrayAccess& operator=(const ArrayAccess&) = delete;
    template <class T>
    const T* as() const { return static_cast<const T*>(m_data); }

private:
    SAFEARRAY* m_array;
    void* m_data = nullptr;
};

Variant fromInteger(long long v)
{
    // 2147483647 stays an integer, 2147483648 becomes a double. Doubles hold integers exactly up
    // to 2^53; larger ones may be rounded.
    if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        return Variant(qint32(v));
    return Variant(double(v));
}

Variant fromDispatch(IDispatch* dispatch, const ObjectFromDispatch& wrap)
{
    // No object still gives an object value, an empty ObjectRef, and wrap is not called for it.
    if (!dispatch)
        return Variant(host::ObjectRef());
    // The VARIANT or array keeps its own reference; share adds one for the wrapper to own.
    return Variant(wrap(ComPtr<IDispatch>::share(dispatch)));
}

Variant fromArray(SAFEARRAY* array, VARTYPE elementType, const ObjectFromDispatch& wrap)
{
    if (!array)
        return Variant(VariantArray{});
    if (SafeArrayGetDim(array) != 1)
        throw HostError(QStringLiteral("CAD ホストの配列が 1 次元ではありません (%1 次元)").arg(SafeArrayGetDim(array)));
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        throw HostError(QStringLiteral("CAD ホストの配列の範囲を読めません"));
    // Bounds are inclusive: 1 to 3 gives 3, and an empty array's 0 to -1 gives 0. The sum is done
    // in 64 bits because the full LONG range would overflow 32.
    const qint64 count = qint64(upper) - lower + 1;
    if (!VariantArray::boundsFit(lower, count))
        throw HostError(QStringLiteral("CAD ホストの配列の範囲が大きすぎます (%1 から %2)").arg(lower).arg(upper));
    VariantArray result;
    result.lowerBound = lower;
    result.items.reserve(size_t(count));
    // Locked from here until the function is left, also when converting an element throws.
    const ArrayAccess data(array);
    // i counts from 0 whatever the lower bound is, as the locked data starts at the first element.
    for (qint64 i = 0; i < count; ++i) {
        switch (elementType) {
        case VT_VARIANT: result.items.push_back(fromVariant(data.as<VARIANT>()[i], wrap)); break;
        case VT_R8: result.items.emplace_back(data.as<double>()[i]); break;
        case VT_R4: result.items.emplace_back(double(data.as<float>()[i])); break;
        case VT_I4: result.items.emplace_back(qint32(data.as<LONG>()[i])); break;
        case VT_INT: result.items.emplace_back(qint32(data.as<INT>()[i])); break;
        case VT_I2: result.items.emplace_back(qint32(data.as<SHORT>()[i])); break;
        case VT_UI1: result.items.emplace_back(qint32(data.as<BYTE>()[i])); break;
        case VT_BOOL: result.items.emplace_back(data.as<VARIANT_BOOL>()[i] != VARIANT_FALSE); break;
        case VT_BSTR: result.items.emplace_back(fromBstr(data.as<BSTR>()[i])); break;
        case VT_DISPATCH: result.items.push_back(fromDispatch(data.as<IDispatch*>()[i], wrap)); break;
        default:
            throw HostError(QStringLiteral("CAD ホストの配列の要素の型 (VT %1) を扱えません").arg(elementType));
        }
    }
    return Variant(std::move(result));
}

// The caller owns the array and must destroy it or hand it on. An empty list gives an array of no
// elements that keeps its lower bound.
SAFEARRAY* newArray(VARTYPE type, const VariantArray& a)
{
    SAFEARRAYBOUND bound{ULONG(a.items.size()), LONG(a.lowerBound)};
    SAFEARRAY* array = SafeArrayCreate(type, 1, &bound);
    if (!array)
        throw HostError(QStringLiteral("配列を作れません (メモリ不足)"));
    return array;
}

} // namespace

QString fromBstr(BSTR text)
{
    if (!text)
        return QStringLiteral(""); // an empty text, not a null one: the host said ""
    // The length comes from the BSTR's own prefix, so embedded null characters are kept.
    return QString::fromWCharArray(text, int(SysStringLen(text)));
}

BSTR toBstr(const QString& text)
{
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
    if (!b)
        throw HostError(QStringLiteral("文字列を渡せません (メモリ不足)"));
    return b;
}

Variant fromVariant(const VARIANT& value, const ObjectFromDispatch& wrap)
{
    VARTYPE type = value.vt;
    if (type & VT_BYREF) {
        VariantValue plain;
        // Makes an independent copy of the value referred to, without VT_BYREF, so the recursion
        // below takes the ordinary path; plain clears the copy afterwards.
        if (FAILED(VariantCopyInd(plain.put(), const_cast<VARIANT*>(&value))))
            throw HostError(QStringLiteral("CAD ホストの参照の値を読めません"));
        return fromVariant(plain.get(), wrap);
    }
    if (type & VT_ARRAY) {
        VARTYPE element = VT_EMPTY;
        if (value.parray && FAILED(SafeArrayGetVartype(value.parray, &element)))
            throw HostError(QStringLiteral("CAD ホストの配列の型を読めません"));
        // For a null array the type given is only a filler: fromArray returns an empty array
        // before it looks at it.
        return fromArray(value.parray, value.parray ? element : VARTYPE(VT_VARIANT), wrap);
    }
    switch (type) {
    case VT_EMPTY:
    // Null and empty both become the empty Variant, so toVariant sends either back as VT_EMPTY.
    case VT_NULL: return Variant();
    case VT_I1: return Variant(qint32(value.cVal));
    case VT_UI1: return Variant(qint32(value.bVal));
    case VT_I2: return Variant(qint32(value.iVal));
    case VT_UI2: return Variant(qint32(value.uiVal));
    case VT_I4: return Variant(qint32(value.lVal));
    case VT_INT: return Variant(qint32(value.intVal));
    case VT_UI4: return fromInteger(value.ulVal);
    case VT_UINT: return fromInteger(value.uintVal);
    case VT_I8: return fromInteger(value.llVal);
    case VT_UI8:
        // Compared unsigned and not passed to fromInteger, whose signed parameter would turn 2^64
        // - 1 into -1.
        return value.ullVal > quint64(std::numeric_limits<qint32>::max()) ? Variant(double(value.ullVal))
                                                                           : Variant(qint32(value.ullVal));
    case VT_R4: return Variant(double(value.fltVal));
    case VT_R8: return Variant(value.dblVal);
    case VT_BOOL: return Variant(value.boolVal != VARIANT_FALSE);
    case VT_BSTR: return Variant(fromBstr(value.bstrVal));
    case VT_DISPATCH: return fromDispatch(value.pdispVal, wrap);
    case VT_UNKNOWN: {
        if (!value.punkVal)
            return Variant(host::ObjectRef());
        ComPtr<IDispatch> dispatch;
        if (FAILED(value.punkVal->QueryInterface(IID_IDispatch, dispatch.putVoid())))
            throw HostError(QStringLiteral("CAD ホストのオブジェクトが IDispatch を持ちません"));
        return Variant(wrap(std::move(dispatch)));
    }
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL: {
        VariantValue real;
        // A date becomes its day count with the time as the fraction, so noon adds 0.5; a decimal
        // keeps only a double's precision.
        if (FAILED(VariantChangeType(real.put(), const_cast<VARIANT*>(&value), 0, VT_R8)))
            throw HostError(QStringLiteral("CAD ホストの値 (VT %1) を数値にできません").arg(type));
        return Variant(real.get().dblVal);
    }
    default: break;
    }
    throw HostError(QStringLiteral("CAD ホストの値の型 (VT %1) を扱えません").arg(type));
}

void toVariant(const Variant& value, VARIANT* out, const DispatchFromObject& unwrap)
{
    switch (value.kind()) {
    case Variant::Kind::Empty: out->vt = VT_EMPTY; return;
    case Variant::Kind::Int:
        out->vt = VT_I4;
        out->lVal = value.toInt();
        return;
    case Variant::Kind::Double:
        out->vt = VT_R8;
        out->dblVal = value.toDouble();
        return;
    case Variant::Kind::Bool:
        out->vt = VT_BOOL;
        out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    case Variant::Kind::Text:
        // The type tag is set after the call that can throw, so a failure leaves out as VT_EMPTY
        // and not as a VT_BSTR with no valid pointer. The object case keeps the same order.
        out->bstrVal = toBstr(value.toText());
        out->vt = VT_BSTR;
        return;
    case Variant::Kind::Object:
        // detach passes the reference on to the VARIANT; whoever clears that releases it.
        out->pdispVal = unwrap(value.object()).detach();
        out->vt = VT_DISPATCH;
        return;
    case Variant::Kind::Array: break;
    }
    const VariantArray& a = value.array();
    // Only a non-empty array made up of doubles goes as VT_R8: 1.0, 2.0 does, but a single Int
    // among them, or no items, makes it an array of VARIANTs.
    bool reals = !a.items.empty();
    for (const Variant& item : a.items)
        reals = reals && item.kind() == Variant::Kind::Double;
    SAFEARRAY* array = newArray(reals ? VT_R8 : VT_VARIANT, a);
    try {
        if (!a.items.empty()) {
            void* data = nullptr;
            if (FAILED(SafeArrayAccessData(array, &data)))
                throw HostError(QStringLiteral("配列に書けません"));
            try {
                for (size_t i = 0; i < a.items.size(); ++i) {
                    if (reals)
                        static_cast<double*>(data)[i] = a.items[i].toDouble();
                    else
                        toVariant(a.items[i], &static_cast<VARIANT*>(data)[i], unwrap);
                }
            } catch (...) {
                // Unlocked before the outer handler runs, because SafeArrayDestroy refuses an
                // array that is still locked.
                SafeArrayUnaccessData(array);
                throw;
            }
            SafeArrayUnaccessData(array);
        }
    } catch (...) {
        SafeArrayDestroy(array); // clears the elements written
        throw;
    }
    // out is touched only now that the array is complete, and owns it from here.
    out->parray = array;
    out->vt = VARTYPE(VT_ARRAY | (reals ? VT_R8 : VT_VARIANT));
}

} // namespace hostcom
