#pragma once

// Automation values both ways: VARIANT, BSTR and SAFEARRAY on the COM side,
// host::Variant on ours. Used by the client link and by cadhost's server.

#include "comptr.h"

#include "host/variant.h"

#include <oaidl.h>

#include <functional>

namespace hostcom {

QString fromBstr(BSTR text);
// A new BSTR the caller owns; HostError when there is no memory for it.
BSTR toBstr(const QString& text);

// A VARIANT that is cleared when it goes.
class VariantValue
{
public:
    VariantValue() { VariantInit(&m_v); }
    ~VariantValue() { VariantClear(&m_v); }
    VariantValue(const VariantValue&) = delete;
    VariantValue& operator=(const VariantValue&) = delete;
    // For an out parameter: what was held is cleared first.
    VARIANT* put()
    {
        VariantClear(&m_v);
        return &m_v;
    }
    const VARIANT& get() const { return m_v; }

private:
    VARIANT m_v;
};

using ObjectFromDispatch = std::function<host::ObjectRef(ComPtr<IDispatch>)>;
using DispatchFromObject = std::function<ComPtr<IDispatch>(const host::ObjectRef&)>;

// Numbers of any width, texts, booleans, objects (through wrap), and
// one-dimensional arrays of any bounds of those or of VARIANTs; a value of
// another kind raises HostError.
host::Variant fromVariant(const VARIANT& value, const ObjectFromDispatch& wrap);

// out: an empty VARIANT (VariantInit). Integers go as VT_I4, arrays of reals
// as a SAFEARRAY of doubles, other arrays as a SAFEARRAY of VARIANTs, each
// with the array's lower bound. On HostError out is left empty.
void toVariant(const host::Variant& value, VARIANT* out, const DispatchFromObject& unwrap);

} // namespace hostcom
