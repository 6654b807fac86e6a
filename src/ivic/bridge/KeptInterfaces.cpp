#include "ivic/bridge/KeptInterfaces.h"

#include <atomic>
#include <utility>

#include "ivic/status/SessionErrors.h"
#include "ivic/status/StatusTable.h"

namespace ivic {

std::size_t newInterfaceSlot() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

KeptInterfaces::KeptInterfaces(CComPtr<IUnknown> driver) : driver_(std::move(driver)) {}

KeptInterfaces::~KeptInterfaces() {
    // What QueryInterface hands out for an interface is that interface, an IUnknown itself.
    for (void* itf : bySlot_)
        if (itf != nullptr) static_cast<IUnknown*>(itf)->Release();
}

ViStatus KeptInterfaces::find(ViSession vi, REFIID iid, std::size_t slot, void** itf) {
    if (void* held = kept(slot)) {
        *itf = held;
        return VI_SUCCESS;
    }
    if (slot >= bySlot_.size()) bySlot_.resize(slot + 1); // before the ask: no reference may be lost
    void* asked = nullptr;
    if (ViStatus s = statusFromHResult(vi, driver_->QueryInterface(iid, &asked)); s != VI_SUCCESS) return s;
    if (asked == nullptr) return kGenericFailure;
    bySlot_[slot] = asked;
    *itf = asked;
    return VI_SUCCESS;
}

} // namespace ivic
