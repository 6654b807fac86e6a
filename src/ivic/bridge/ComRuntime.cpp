/*
 * Keeps per-thread apartment counts, makes driver objects through a replaceable factory, and holds
 * interface pointers under numeric cookies. The apartment state is thread-local and needs no lock,
 * while the factory and the table are shared by the process, each behind its own mutex. An object
 * registered in the table stays alive until its cookie is revoked.
 */
#include "ivic/bridge/ComRuntime.h"

#include <map>
#include <mutex>

namespace ivic::com {
namespace {

enum class Apartment { None, Multithreaded, SingleThreaded };

// Each thread's apartment and how many starts it holds.
thread_local Apartment apartment = Apartment::None;
thread_local int starts = 0;

HRESULT start(Apartment wanted) {
    if (apartment == Apartment::None) {
        apartment = wanted;
        starts = 1;
        return S_OK;
    }
    // A refused start takes no count, so it must not be paired with a stop().
    if (apartment != wanted) return RPC_E_CHANGED_MODE;
    ++starts;
    return S_FALSE;
}

std::mutex factoryMutex;
std::function<HRESULT(IUnknown**)> factory;

class GlobalTable {
public:
    HRESULT add(IUnknown* object, DWORD* cookie) {
        if (object == nullptr || cookie == nullptr) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        // The table's own reference, given back by remove().
        object->AddRef();
        *cookie = ++last_;
        entries_.emplace(*cookie, object);
        return S_OK;
    }
    HRESULT get(DWORD cookie, IUnknown** object) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(cookie);
        if (it == entries_.end()) return E_INVALIDARG;
        // Taken under the lock; otherwise a concurrent remove() could drop the last reference
        // first.
        it->second->AddRef();
        *object = it->second;
        return S_OK;
    }
    HRESULT remove(DWORD cookie) {
        IUnknown* object = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(cookie);
            if (it == entries_.end()) return E_INVALIDARG;
            object = it->second;
            entries_.erase(it);
        }
        // Released outside the lock: the object's last release may run arbitrary clean-up.
        object->Release();
        return S_OK;
    }

private:
    std::mutex mutex_;
    // Raised before use, so the first cookie is 1.
    DWORD last_ = 0;
    std::map<DWORD, IUnknown*> entries_;
};

GlobalTable& table() {
    static GlobalTable instance;
    return instance;
}

} // namespace

HRESULT startMultithreaded() {
    return start(Apartment::Multithreaded);
}
HRESULT startSingleThreaded() {
    return start(Apartment::SingleThreaded);
}

void stop() {
    // Two starts need two stops: the count goes 2, 1, 0, and only at 0 may the thread choose
    // another apartment. A surplus stop does nothing.
    if (starts > 0 && --starts == 0) apartment = Apartment::None;
}

HRESULT createDriverObject(IUnknown** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    std::function<HRESULT(IUnknown**)> make;
    {
        std::lock_guard lock(factoryMutex);
        // Copied so that the factory runs unlocked and may itself call setDriverFactory without
        // deadlock.
        make = factory;
    }
    return make ? make(object) : REGDB_E_CLASSNOTREG;
}

void setDriverFactory(std::function<HRESULT(IUnknown**)> f) {
    std::lock_guard lock(factoryMutex);
    factory = std::move(f);
}

HRESULT registerInGlobalTable(IUnknown* object, DWORD* cookie) {
    return table().add(object, cookie);
}
HRESULT getFromGlobalTable(DWORD cookie, IUnknown** object) {
    return table().get(cookie, object);
}
HRESULT revokeFromGlobalTable(DWORD cookie) {
    return table().remove(cookie);
}

} // namespace ivic::com
