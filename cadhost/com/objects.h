#pragma once

// cadhost's automation objects over the in-process model, one class per kind.

#include "dispatchobject.h"

namespace cadcom {

// The served application object: the root the running object table holds.
ComPtr<IDispatch> makeApplicationObject(std::shared_ptr<host::IAcadApplication> app,
                                        std::shared_ptr<ServerContext> context);

// IEnumVARIANT over a snapshot of a collection's elements.
class ElementEnumerator final : public IEnumVARIANT
{
public:
    explicit ElementEnumerator(std::vector<ComPtr<IDispatch>> items, size_t next = 0)
        : m_items(std::move(items)), m_next(next) { noteObjectMade(); }
    ~ElementEnumerator() { noteObjectGone(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override;

private:
    LONG m_refs = 1;
    std::vector<ComPtr<IDispatch>> m_items;
    size_t m_next;
};

} // namespace cadcom
