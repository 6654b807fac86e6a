/*
 * Counts COM initialisations per thread; the first fixes the apartment kind until matching
 * CoUninitialize calls bring the count to zero.
 */
#include "platform/Apartment.h"

namespace {
struct ThreadRecord {
    ComApartment kind = ComApartment::None;
    LONG initCount = 0;
};
thread_local ThreadRecord thread;
} // namespace

// The apartment is a record of the thread's own: starting and ending it reach no point.
HRESULT CoInitializeEx(void* reserved, DWORD coInit) {
    constexpr DWORD known =
        COINIT_MULTITHREADED | COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
    if (reserved != nullptr || (coInit & ~known) != 0) return E_INVALIDARG;
    const ComApartment wanted =
        (coInit & COINIT_APARTMENTTHREADED) ? ComApartment::SingleThreaded : ComApartment::MultiThreaded;
    if (thread.initCount == 0) {
        thread.kind = wanted;
        thread.initCount = 1;
        return S_OK;
    }
    // Refused without counting, so the caller owes no CoUninitialize for it, unlike for S_FALSE
    // below.
    if (thread.kind != wanted) return RPC_E_CHANGED_MODE;
    ++thread.initCount;
    return S_FALSE;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    // Without this an extra call would leave the count at -1 with kind None, and every later
    // CoInitializeEx would fail with RPC_E_CHANGED_MODE.
    if (thread.initCount == 0) return;
    if (--thread.initCount == 0) thread.kind = ComApartment::None;
}

ComApartment comApartmentOfThread() {
    return thread.kind;
}
