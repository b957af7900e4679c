/*
 * Serves model objects to automation clients that call by name. GetIDsOfNames turns a name into a
 * place in the object's member table, and Invoke turns that id back into the member and runs it
 * with a Call, which converts arguments and result between VARIANT and the model's values. Objects
 * made from results share the caller's ServerContext. Invoke turns host errors and lack of memory
 * into result codes, as C++ exceptions must not cross a COM call.
 */
#include "dispatchobject.h"

#include <atomic>
#include <cwchar>

namespace cadcom {

using host::HostError;
using host::Variant;

// {909CAD17-95FE-47FE-8F4A-AB11F810F2BC}
const IID kServerObjectIid = {0x909cad17, 0x95fe, 0x47fe, {0x8f, 0x4a, 0xab, 0x11, 0xf8, 0x10, 0xf2, 0xbc}};

namespace {

std::atomic<long> g_live{0};

// Answering the private ID is what marks an object as this server's own; null or foreign objects
// are refused with a HostError.
host::ObjectRef modelObjectOf(ComPtr<IDispatch> dispatch)
{
    DispatchObject* ours = nullptr;
    if (!dispatch || FAILED(dispatch->QueryInterface(kServerObjectIid, reinterpret_cast<void**>(&ours))) || !ours)
        throw HostError(QStringLiteral("このホストのオブジェクトではありません"));
    host::ObjectRef object = ours->modelObject();
    // Gives back the reference QueryInterface added.
    ours->Release();
    return object;
}

} // namespace

long liveObjects()
{
    return g_live.load();
}

void noteObjectMade()
{
    ++g_live;
}

void noteObjectGone()
{
    --g_live;
}

Call::Call(const DISPPARAMS& params, WORD flags, VARIANT* result, const std::shared_ptr<ServerContext>& context)
    : m_params(params), m_flags(flags), m_result(result), m_context(context)
{
}

Variant Call::arg(int i) const
{
    // A property put's value is its one named argument; the others come last first.
    const int positional = int(m_params.cArgs) - int(m_params.cNamedArgs);
    if (isPut() && i == count() - 1 && m_params.cNamedArgs == 1)
        return hostcom::fromVariant(m_params.rgvarg[0], modelObjectOf);
    if (i < 0 || i >= positional)
        throw HostError(QStringLiteral("引数 %1 がありません").arg(i + 1));
    // For Item(1, 2) = v, rgvarg holds v, 2, 1 with one named argument: arg(0) reads slot 2,
    // arg(1) reads slot 1, and arg(2) took slot 0 above as the put's value.
    return hostcom::fromVariant(m_params.rgvarg[m_params.cArgs - 1 - UINT(i)], modelObjectOf);
}

void Call::result(const Variant& value)
{
    if (!m_result)
        return;
    const std::shared_ptr<ServerContext> context = m_context;
    hostcom::toVariant(value, m_result, [context](const host::ObjectRef& object) { return wrapObject(object, context); });
}

void Call::resultObject(ComPtr<IDispatch> object)
{
    if (!m_result)
        return;
    m_result->vt = VT_DISPATCH;
    // detach() passes the reference on to the caller, who releases it with the VARIANT.
    m_result->pdispVal = object.detach();
}

void Call::resultUnknown(IUnknown* object)
{
    // The reference was handed over, so with no result to hold it, it must be released here or the
    // object would leak.
    if (!m_result) {
        object->Release();
        return;
    }
    m_result->vt = VT_UNKNOWN;
    m_result->punkVal = object;
}

void Call::resultBytes(const QByteArray& bytes)
{
    if (!m_result)
        return;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
    if (!array)
        throw HostError(QStringLiteral("バイト列を返せません (メモリ不足)"));
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        memcpy(data, bytes.constData(), size_t(bytes.size()));
        SafeArrayUnaccessData(array);
    }
    m_result->vt = VT_ARRAY | VT_UI1;
    m_result->parray = array;
}

// The member table is kept by reference and the kind by pointer, so both must outlive the object.
// It starts with one reference, which belongs to its maker.
DispatchObject::DispatchObject(std::shared_ptr<ServerContext> context, const char* kind,
                               const std::vector<Member>& members)
    : m_context(std::move(context)), m_kind(kind), m_members(members)
{
    noteObjectMade();
}

HRESULT DispatchObject::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kServerObjectIid || answers(iid)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef()
{
    return ULONG(InterlockedIncrement(&m_refs));
}

ULONG DispatchObject::Release()
{
    const LONG left = InterlockedDecrement(&m_refs);
    if (left == 0)
        delete this;
    // Returns the local count, because the object may be gone by now.
    return ULONG(left);
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0; // names only: no type information
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // Names left unresolved must read as unknown: a member asked for with one argument name gets
    // its own id, DISPID_UNKNOWN for the argument and an error code.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    // With additions off, names with this prefix are refused before the table is searched, so a
    // client's probe finds nothing.
    if (!m_context->offerAdditions && _wcsnicmp(names[0], L"Tarnwick", 8) == 0)
        return DISP_E_UNKNOWNNAME;
    for (size_t m = 0; m < m_members.size(); ++m) {
        if (_wcsicmp(m_members[m].name, names[0]) == 0) { // automation names ignore case
            // Ids are the index plus one, because 0 is DISPID_VALUE, the default member. Clients
            // may keep an id for later calls, so the table's order must not change while objects
            // use it.
            ids[0] = DISPID(m + 1);
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME; // no named arguments are known
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, UINT* badArgument)
{
    (void)badArgument;
    const Member* member = nullptr;
    // This reserved id is negative and can be no table place, so the member is found by its name.
    if (id == DISPID_NEWENUM) {
        for (const Member& m : m_members)
            if (wcscmp(m.name, L"_NewEnum") == 0)
                member = &m;
    } else if (id >= 1 && size_t(id) <= m_members.size()) {
        member = &m_members[size_t(id - 1)];
    }
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    static const DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Makes the result empty first: a member that sets none returns an empty value, and the
    // clearing after an error does not read uninitialised memory.
    if (result)
        VariantInit(result);
    const QString callName = QLatin1String(m_kind) + u'.' + QString::fromWCharArray(member->name);
    try {
        // Inside the try, so a HostError thrown by the hook reaches the client just as one from
        // the member does.
        if (m_context->beforeCall)
            m_context->beforeCall(callName);
        Call call(params ? *params : none, flags, result, m_context);
        member->run(*this, call);
        return S_OK;
    } catch (const HostError& e) {
        // Drops a result already stored, along with any reference it holds, so a failed call hands
        // nothing back.
        if (result)
            VariantClear(result);
        if (!exception)
            return E_FAIL;
        *exception = EXCEPINFO{};
        exception->scode = E_FAIL;
        exception->bstrSource = SysAllocString(L"cadhost");
        // The strings pass to the caller, who frees them.
        exception->bstrDescription = hostcom::toBstr(e.message());
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        if (result)
            VariantClear(result);
        return E_OUTOFMEMORY;
    }
}

} // namespace cadcom
