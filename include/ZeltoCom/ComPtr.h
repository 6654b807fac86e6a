#pragma once
// Stand-in for the COM smart pointers: CComPtr<T> holds one reference and gives it back when it
// goes; CComQIPtr<T> fills itself by QueryInterface from any interface.
#include "ZeltoCom/RequiresCxx20.h"

#include "ZeltoCom/Unknown.h"

#include <memory>
#include <utility>

template <class T> class CComPtr {
public:
    CComPtr() = default;
    CComPtr(std::nullptr_t) {}
    CComPtr(T* p) : p(p) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    CComPtr& operator=(const CComPtr& other) {
        if (other.p) other.p->AddRef();
        reset(other.p);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != std::addressof(other)) reset(std::exchange(other.p, nullptr));
        return *this;
    }
    CComPtr& operator=(T* other) {
        if (other) other->AddRef();
        reset(other);
        return *this;
    }
    ~CComPtr() { reset(nullptr); }

    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    // For an out parameter: gives up what is held, then hands out the slot.
    T** operator&() {
        Release();
        return &p;
    }
    explicit operator bool() const { return p != nullptr; }

    void Release() { reset(nullptr); }
    // Takes over a reference the caller owns.
    void Attach(T* other) { reset(other); }
    T* Detach() { return std::exchange(p, nullptr); }
    HRESULT CopyTo(T** target) const {
        if (target == nullptr) return E_POINTER;
        *target = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q> HRESULT QueryInterface(Q** target) const {
        if (target == nullptr) return E_POINTER;
        *target = nullptr;
        if (p == nullptr) return E_POINTER;
        return p->QueryInterface(Q::iid, reinterpret_cast<void**>(target));
    }
    // COM identity: two pointers are the same object when their IUnknowns are equal.
    bool IsEqualObject(IUnknown* other) const {
        if (p == nullptr || other == nullptr) return p == nullptr && other == nullptr;
        CComPtr<IUnknown> mine;
        CComPtr<IUnknown> theirs;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine.p));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs.p));
        return mine.p != nullptr && mine.p == theirs.p;
    }

    T* p = nullptr;

private:
    void reset(T* other) {
        T* old = std::exchange(p, other);
        if (old) old->Release();
    }
};

template <class T> class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    CComQIPtr(T* p) : CComPtr<T>(p) {}
    template <class U> explicit CComQIPtr(U* other) {
        if (other) other->QueryInterface(T::iid, reinterpret_cast<void**>(&this->p));
    }
    template <class U> explicit CComQIPtr(const CComPtr<U>& other) : CComQIPtr(other.p) {}
};
