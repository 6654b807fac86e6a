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

} // namespace

HRESULT openGlobalTable(CComPtr<IGlobalInterfaceTable>& table) {
    return source.load()(&table);
}

GlobalTableSource replaceGlobalTableSource(GlobalTableSource next) {
    return source.exchange(next ? next : &standardTable);
}

} // namespace ivic
