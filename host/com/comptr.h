#pragma once

// One owning pointer for COM interfaces: releases what it holds when it goes,
// on every path out of a handler, and cannot be copied by mistake without
// an AddRef.

#include <unknwn.h>

#include <utility>

namespace hostcom {

template <class T>
class ComPtr
{
public:
    ComPtr() = default;
    // Takes over a reference the caller owns (an out parameter's).
    static ComPtr adopt(T* raw)
    {
        ComPtr p;
        p.m_p = raw;
        return p;
    }
    // Shares a reference: AddRef.
    static ComPtr share(T* raw)
    {
        if (raw)
            raw->AddRef();
        return adopt(raw);
    }
    ComPtr(const ComPtr& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // For an out parameter: what was held is released first.
    T** put()
    {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    // Hands the reference to the caller (into a VARIANT, say).
    T* detach() { return std::exchange(m_p, nullptr); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // The object's interface U by its ID; null when it refuses (hr says why).
    template <class U>
    ComPtr<U> query(REFIID iid, HRESULT* hr = nullptr) const
    {
        ComPtr<U> face;
        const HRESULT r = m_p ? m_p->QueryInterface(iid, face.putVoid()) : E_POINTER;
        if (hr)
            *hr = r;
        if (FAILED(r))
            face.reset();
        return face;
    }

private:
    T* m_p = nullptr;
};

} // namespace hostcom
