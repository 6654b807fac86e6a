#include "platform/GlobalInterfaceTable.h"

#include "platform/ForkGuard.h"
#include "platform/TableReference.h"
#include "platform/Unload.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {
// Lives through the process's exit: objects still registered then are left alone, since their
// destructors could need parts of the program already gone. An unload gives back the table's memory
// once it lists nothing (see platform/Unload.h).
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
        // The reference is taken, and given back on a failure, outside the table's mutex.
        unknown->AddRef();
        try {
            Entry entry{com::adoptTableReference(unknown), riid};
            std::lock_guard lock(mutex);
            entries.emplace(nextCookie, std::move(entry));
            *cookie = nextCookie++;
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY; // a COM method answers, it does not throw
        }
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
        // Released as it goes, outside the lock: the object's destructor may use the table itself.
        Reference revoked;
        {
            std::lock_guard lock(mutex);
            const auto it = entries.find(cookie);
            if (it == entries.end()) return E_INVALIDARG;
            revoked = std::move(it->second.unknown);
            entries.erase(it);
        }
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override {
        if (object == nullptr) return E_INVALIDARG;
        *object = nullptr;
        Reference unknown; // keeps it alive should another thread revoke it meanwhile
        {
            std::lock_guard lock(mutex);
            const auto it = entries.find(cookie);
            if (it == entries.end()) return E_INVALIDARG;
            unknown = it->second.unknown;
        }
        return unknown->QueryInterface(riid, object);
    }

    bool listsNothing() {
        std::lock_guard lock(mutex);
        return entries.empty();
    }

private:
    friend std::mutex& forking::interfaceTableMutex();

    // The table's reference to a registered object (see platform/TableReference.h).
    using Reference = com::TableReference;
    struct Entry {
        Reference unknown;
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
