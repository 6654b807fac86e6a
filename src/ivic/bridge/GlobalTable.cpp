#include "ivic/bridge/GlobalTable.h"

#include <atomic>

#include "platform/Activation.h"

namespace ivic {
namespace {

HRESULT standardTable(IGlobalInterfaceTable** table) {
    return CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                            IGlobalInterfaceTable::iid, reinterpret_cast<void**>(table));
}

std::atomic<GlobalTableSource> source{&standardTable};

// The standard table, made once for the process and held from then on: a call needs no creation,
// and a close can always revoke what an open registered.
std::atomic<IGlobalInterfaceTable*> heldTable{nullptr};

HRESULT heldStandardTable(CComPtr<IGlobalInterfaceTable>& table) {
    IGlobalInterfaceTable* held = heldTable.load(std::memory_order_acquire);
    if (held == nullptr) {
        IGlobalInterfaceTable* made = nullptr;
        if (HRESULT hr = standardTable(&made); FAILED(hr) || made == nullptr) return FAILED(hr) ? hr : E_FAIL;
        // Another thread may have made it meanwhile: one reference is kept, the other given back.
        if (heldTable.compare_exchange_strong(held, made, std::memory_order_acq_rel)) {
            held = made;
        } else {
            made->Release();
        }
    }
    table = held;
    return S_OK;
}

} // namespace

HRESULT openGlobalTable(CComPtr<IGlobalInterfaceTable>& table) {
    const GlobalTableSource current = source.load();
    if (current == &standardTable) return heldStandardTable(table);
    return current(&table);
}

GlobalTableSource replaceGlobalTableSource(GlobalTableSource next) {
    return source.exchange(next ? next : &standardTable);
}

} // namespace ivic
