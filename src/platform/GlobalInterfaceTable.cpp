#include "platform/GlobalInterfaceTable.h"

#include "platform/ForkGuard.h"
#include "platform/Unload.h"

#include <map>
#include <mutex>
#include <new>

namespace {
// Lives through the process's exit: objects still registered then are left alone, since their
// destructors could need parts of the program already gone. An unload gives back the table's memory
// and leaves the objects it still lists alone too.
class ProcessTable final : public IGlobalInterfaceTable {
public:
    ProcessTable() { forking::watchForks(); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IGlobalInterfaceTable::iid) return E_NOINTERFACE;
        *object = static_cast<IGlobalInterfaceTable*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID riid, DWORD* cookie) override {
        if (unknown == nullptr || cookie == nullptr) return E_INVALIDARG;
        std::lock_guard lock(mutex);
        try {
            entries.emplace(nextCookie, Entry{unknown, riid});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY; // a COM method answers, it does not throw
        }
        unknown->AddRef();
        *cookie = nextCookie++;
        return S_OK;
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
        IUnknown* revoked = nullptr;
        {
            std::lock_guard lock(mutex);
            const auto it = entries.find(cookie);
            if (it == entries.end()) return E_INVALIDARG;
            revoked = it->second.unknown;
            entries.erase(it);
        }
        // Released outside the lock: the object's destructor may use the table itself.
        revoked->Release();
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override {
        if (object == nullptr) return E_INVALIDARG;
        *object = nullptr;
        IUnknown* unknown = nullptr;
        {
            std::lock_guard lock(mutex);
            const auto it = entries.find(cookie);
            if (it == entries.end()) return E_INVALIDARG;
            unknown = it->second.unknown;
            unknown->AddRef(); // keeps it alive should another thread revoke it meanwhile
        }
        const HRESULT hr = unknown->QueryInterface(riid, object);
        unknown->Release();
        return hr;
    }

private:
    friend std::mutex& forking::interfaceTableMutex();

    struct Entry {
        IUnknown* unknown;
        IID iid;
    };
    std::mutex mutex;
    std::map<DWORD, Entry> entries;
    DWORD nextCookie = 0x100;
};

ProcessTable& processTable() {
    static ProcessTable* const table = new ProcessTable;
    return *table;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool processTableMadeAtLoad = (processTable(), true);
[[maybe_unused]] const bool processTableGoesAtUnload = unload::deleteAtEnd(&processTable());
} // namespace

std::mutex& forking::interfaceTableMutex() {
    return processTable().mutex;
}

HRESULT getGlobalInterfaceTable(REFIID riid, void** object) {
    return processTable().QueryInterface(riid, object);
}

HRESULT createGlobalInterfaceTable(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return getGlobalInterfaceTable(riid, object);
}
