#pragma once
// Stand-in for the COM object plumbing the driver's classes are built on:
// - CComObjectRootEx: an atomic reference count, a recursive object lock and the FinalConstruct /
//   FinalRelease hooks;
// - a static interface table per class, from which QueryInterface answers (the first entry also
//   answers IUnknown, so every IUnknown of one object is the same pointer);
// - CComObject<T>: the concrete object that implements IUnknown for T, locks the module while it
//   lives and deletes itself at its last Release;
// - CComClassFactory and ComCreator<T>: creation by class.
#include "platform/ComModule.h"
#include "platform/ComPtr.h"
#include "platform/ThreadCancellation.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <span>

struct QITableEntry {
    const IID* iid;
    void* (*cast)(void* self);        // the interface pointer handed out for `iid`
    IUnknown* (*unknown)(void* self); // the same pointer as IUnknown, for counting
};

namespace com_detail {
template <class T, class I> void* castTo(void* self) {
    return static_cast<I*>(static_cast<T*>(self));
}
template <class T, class I> IUnknown* unknownOf(void* self) {
    return static_cast<I*>(static_cast<T*>(self));
}
} // namespace com_detail

// One table entry: `iid` answered with T's I sub-object (iid defaults to I's own).
template <class T, class I> constexpr QITableEntry comEntry(const IID& iid = I::iid) {
    return {&iid, &com_detail::castTo<T, I>, &com_detail::unknownOf<T, I>};
}

template <class T, class... Is> inline constexpr QITableEntry comInterfaceTableOf[] = {comEntry<T, Is>()...};

// The usual table: T answers each of Is by its own interface id, in this order.
//   static std::span<const QITableEntry> interfaceTable() { return comInterfaces<Foo, IFoo, IBar>(); }
template <class T, class... Is> std::span<const QITableEntry> comInterfaces() {
    return comInterfaceTableOf<T, Is...>;
}

struct CComMultiThreadModel {};
struct CComSingleThreadModel {};

template <class ThreadModel = CComMultiThreadModel> class CComObjectRootEx {
public:
    CComObjectRootEx() = default;
    CComObjectRootEx(const CComObjectRootEx&) = delete;
    CComObjectRootEx& operator=(const CComObjectRootEx&) = delete;

    ULONG InternalAddRef() { return static_cast<ULONG>(++m_dwRef); }
    ULONG InternalRelease() { return static_cast<ULONG>(--m_dwRef); }

    // The object lock: recursive, since a method may call another method of the same object.
    void Lock() { m_critsec.lock(); }
    void Unlock() { m_critsec.unlock(); }
    std::recursive_mutex& objectMutex() { return m_critsec; }

    // Hooks a class may hide: a failing FinalConstruct makes creation fail and destroys the object;
    // FinalRelease runs as the object is destroyed.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    static HRESULT InternalQueryInterface(void* self, std::span<const QITableEntry> table, REFIID iid,
                                          void** object) {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (table.empty()) return E_NOINTERFACE;
        if (iid == IID_IUnknown) {
            IUnknown* unknown = table.front().unknown(self);
            unknown->AddRef();
            *object = unknown;
            return S_OK;
        }
        for (const QITableEntry& entry : table) {
            if (*entry.iid == iid) {
                entry.unknown(self)->AddRef();
                *object = entry.cast(self);
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }

protected:
    ~CComObjectRootEx() = default;

    std::atomic<LONG> m_dwRef{0};
    std::recursive_mutex m_critsec;
};

using CComObjectRoot = CComObjectRootEx<CComMultiThreadModel>;

// The RAII form of the object lock.
template <class T> class CComObjectLock {
public:
    explicit CComObjectLock(T& object) : object(object) { object.Lock(); }
    ~CComObjectLock() { object.Unlock(); }
    CComObjectLock(const CComObjectLock&) = delete;
    CComObjectLock& operator=(const CComObjectLock&) = delete;

private:
    T& object;
};

// The concrete COM object for a class Base (Base: a CComObjectRootEx, its interfaces and a static
// interfaceTable()). LocksModule is false for objects that must not keep the library loaded
// (cached class factories, error objects).
template <class Base, bool LocksModule = true> class CComObjectImpl final : public Base {
public:
    template <class... Args> explicit CComObjectImpl(Args&&... args) : Base(std::forward<Args>(args)...) {
        if constexpr (LocksModule) comModuleLock();
    }
    ~CComObjectImpl() {
        // Guards against a FinalRelease that takes and drops a reference of its own.
        this->m_dwRef = std::numeric_limits<LONG>::min() / 2;
        this->FinalRelease();
        if constexpr (LocksModule) comModuleUnlock();
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return this->InternalQueryInterface(static_cast<Base*>(this), Base::interfaceTable(), iid, object);
    }
    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        const ULONG count = this->InternalRelease();
        if constexpr (requires(const Base& b) { b.BelongsToOtherProcess(); }) {
            // A driver object of another process (a parent's, in a child of fork()) is that
            // process's session: tearing it down would close it on the parent's connections, under
            // locks a thread of the parent may have held at the fork. The child's last reference
            // goes and the object stays as the parent left it.
            if (count == 0 && this->BelongsToOtherProcess()) [[unlikely]] {
                if constexpr (LocksModule) comModuleUnlock();
                return count;
            }
        }
        if (count == 0) {
            // The last release tears the object down (a driver closes its session): no
            // cancellation acts inside it, as it may run in a destructor of the caller's, and the
            // hold ends outside the object's destructor.
            CancellationHold hold(CancellationHold::Uninterrupted);
            delete this;
            hold.end();
        }
        return count;
    }

    // A new object with no reference yet; FinalConstruct has run. A failing FinalConstruct (or one
    // that throws) destroys the object and returns the failure.
    template <class... Args> static HRESULT CreateInstance(CComObjectImpl** object, Args&&... args) {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        CComObjectImpl* created = nullptr;
        try {
            created = new CComObjectImpl(std::forward<Args>(args)...);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            return E_FAIL;
        }
        HRESULT hr;
        // A reference held across FinalConstruct, so that a QueryInterface and Release inside it
        // cannot destroy the object under construction.
        created->InternalAddRef();
        try {
            hr = created->FinalConstruct();
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            hr = E_FAIL;
        }
        created->InternalRelease();
        if (FAILED(hr)) {
            delete created;
            return hr;
        }
        *object = created;
        return S_OK;
    }

    // Creates an object and asks it for `iid`; the object is gone again when that fails.
    template <class... Args> static HRESULT CreateInstance(REFIID iid, void** object, Args&&... args) {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        CComObjectImpl* created = nullptr;
        HRESULT hr = CreateInstance(&created, std::forward<Args>(args)...);
        if (FAILED(hr)) return hr;
        created->AddRef();
        hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }
};

template <class Base> using CComObject = CComObjectImpl<Base, true>;
template <class Base> using CComObjectNoLock = CComObjectImpl<Base, false>;

// The creation function a class factory and the activation table keep for a class.
using ComCreatorFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

template <class T> HRESULT ComCreator(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CComObject<T>::CreateInstance(iid, object);
}

// A class factory that makes objects through one creation function.
class CComClassFactory : public CComObjectRoot, public IClassFactory {
public:
    explicit CComClassFactory(ComCreatorFunction creator) : creator(creator) {}
    static std::span<const QITableEntry> interfaceTable() {
        return comInterfaces<CComClassFactory, IClassFactory>();
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // A client's call: the new object is made with cancellation held off, so that none acts
        // once the making has begun.
        return cancellation::held([&] { return creator(nullptr, iid, object); });
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            comModuleLock();
        } else {
            comModuleUnlock();
        }
        return S_OK;
    }

private:
    ComCreatorFunction creator;
};

// A new class factory (not locking the module, as a cached factory must not) for `creator`.
inline HRESULT createClassFactory(ComCreatorFunction creator, REFIID iid, void** object) {
    return CComObjectNoLock<CComClassFactory>::CreateInstance(iid, object, creator);
}
