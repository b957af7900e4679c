#pragma once

// One attachment to a running host over COM: calls by name through
// IDispatch (each name looked up once per kind of object), their time
// limits, the additions the host offers, and a count of the calls made.
// A link belongs to the thread that attached.

#include "additions.h"
#include "comthread.h"
#include "comvalue.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hostcom {

// The kinds of host object: DISPIDs are kept per kind and name.
enum class Kind {
    Application, Documents, Document, ModelSpace, Entity, BlockReference, AttributeReference,
    PlotConfigurations, PlotConfiguration, Plot, Object
};
const char* kindName(Kind kind);

struct LinkSettings
{
    int timeoutMs = 5000;          // a call not answered within this is "not answering"
    int longCallTimeoutMs = 600000; // the same for a call whose work may take long (a plot, a save)
    int enumerationChunk = 256;    // elements asked of IEnumVARIANT::Next at once
};

using CallCounter = std::shared_ptr<std::atomic<qint64>>;

// The arguments of one call, in the order the member takes them.
class Args
{
public:
    Args() = default;
    Args(Args&&) = default;
    ~Args();
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    Args& value(const host::Variant& v, const DispatchFromObject& unwrap);
    Args& text(const QString& t) { return value(host::Variant(t), {}); }
    Args& integer(qint32 i) { return value(host::Variant(i), {}); }
    Args& real(double d) { return value(host::Variant(d), {}); }
    Args& boolean(bool b) { return value(host::Variant(b), {}); }
    Args& object(IDispatch* dispatch);

    std::vector<VARIANT>& items() { return m_items; }

private:
    std::vector<VARIANT> m_items;
};

enum class Wait { Short, Long };

class Link
{
public:
    Link(std::shared_ptr<ThreadCom> com, LinkSettings settings, CallCounter counter);
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Invokes member by name with flags (DISPATCH_METHOD, _PROPERTYGET or
    // _PROPERTYPUT); result may be null. Every failure raises HostError: the
    // host's own words from EXCEPINFO, or what happened to the call.
    void invoke(IDispatch* object, Kind kind, const wchar_t* member, WORD flags, Args& args, VARIANT* result,
                Wait wait = Wait::Short);
    // The same for a member known by its DISPID (DISPID_NEWENUM).
    void invokeId(IDispatch* object, Kind kind, DISPID id, const wchar_t* member, WORD flags, Args& args,
                  VARIANT* result, Wait wait = Wait::Short);

    // The object's interface by ID; null when the host refuses it.
    template <class T>
    ComPtr<T> query(IUnknown* object, REFIID iid, Kind kind, const char* what)
    {
        requireThread();
        count();
        ComPtr<T> face;
        const HRESULT hr = object->QueryInterface(iid, face.putVoid());
        if (hr == E_NOINTERFACE)
            return {};
        if (FAILED(hr))
            raise(hr, callName(kind, what), false);
        return face;
    }

    void probeAdditions(IDispatch* application);
    bool offers(Addition which) const { return m_offered & (1u << unsigned(which)); }

    const LinkSettings& settings() const { return m_settings; }
    void count() { m_counter->fetch_add(1, std::memory_order_relaxed); }
    void requireThread() const;

    // A COM failure as the HostError the link raises for it.
    [[noreturn]] static void raise(HRESULT hr, const QString& call, bool cancelled);
    static QString callName(Kind kind, const char* member);
    static QString callName(Kind kind, const wchar_t* member);

private:
    DISPID dispid(IDispatch* object, Kind kind, const wchar_t* member);

    std::shared_ptr<ThreadCom> m_com;
    LinkSettings m_settings;
    CallCounter m_counter;
    std::map<std::pair<Kind, std::wstring>, DISPID> m_ids;
    unsigned m_offered = 0;
};

} // namespace hostcom
