#pragma once

// The base of cadhost's automation objects: IDispatch by hand, each object
// a table of members by name (no type library at run time), every member a
// call on the in-process model's host:: interfaces. A HostError of the model
// goes back to the caller as DISP_E_EXCEPTION with the host's words.

#include "host/com/comvalue.h"

#include "host/automation.h"

#include <functional>
#include <memory>
#include <vector>

namespace cadcom {

using hostcom::ComPtr;

// Server objects alive now (automation objects and enumerators): what a
// client still holds, and the application object the table holds.
long liveObjects();
void noteObjectMade();
void noteObjectGone();

// Set by a test server: called with "Kind.Member" before each call runs.
using CallHook = std::function<void(const QString& call)>;

// What every object of one served model shares.
struct ServerContext
{
    CallHook beforeCall;
    bool offerAdditions = true; // the application knows the additions' probe names
};

// One call's arguments (in the member's order) and its result.
class Call
{
public:
    Call(const DISPPARAMS& params, WORD flags, VARIANT* result, const std::shared_ptr<ServerContext>& context);

    bool isPut() const { return m_flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF); }
    int count() const { return int(m_params.cArgs); }
    // Argument i as a Variant; objects of this server come back as the
    // model's objects. HostError when it is missing or of no known kind.
    host::Variant arg(int i) const;
    QString text(int i) const { return arg(i).toText(); }
    qint32 integer(int i) const { return arg(i).toInt(); }
    double real(int i) const { return arg(i).toDouble(); }

    void result(const host::Variant& value);
    void resultObject(ComPtr<IDispatch> object);
    void resultBytes(const QByteArray& bytes);
    // Takes over the caller's reference.
    void resultUnknown(IUnknown* object);

private:
    const DISPPARAMS& m_params;
    WORD m_flags;
    VARIANT* m_result;
    std::shared_ptr<ServerContext> m_context;
};

class DispatchObject : public IDispatch
{
public:
    struct Member
    {
        const wchar_t* name;
        std::function<void(DispatchObject& self, Call& call)> run;
    };

    DispatchObject(std::shared_ptr<ServerContext> context, const char* kind, const std::vector<Member>& members);
    virtual ~DispatchObject() { noteObjectGone(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* badArgument) override;

    // The model object this one serves (for objects passed back as arguments).
    virtual host::ObjectRef modelObject() const = 0;
    const std::shared_ptr<ServerContext>& context() const { return m_context; }

protected:
    // Whether the object answers one of the automation interface IDs.
    virtual bool answers(REFIID iid) { (void)iid; return false; }

private:
    LONG m_refs = 1;
    std::shared_ptr<ServerContext> m_context;
    const char* m_kind;
    const std::vector<Member>& m_members;
};

// The private interface ID by which a DispatchObject of this process is known.
extern const IID kServerObjectIid;

// The served object for a model object (of any kind), one reference owned.
ComPtr<IDispatch> wrapObject(const host::ObjectRef& object, const std::shared_ptr<ServerContext>& context);

// Whether iid is the interface ID the model object gives a face for.
bool modelAnswers(const host::ObjectRef& object, REFIID iid);

} // namespace cadcom
