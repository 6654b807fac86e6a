#include "platform/Apartment.h"

#include "platform/RuntimeCall.h"

namespace {
struct ThreadRecord {
    ComApartment kind = ComApartment::None;
    LONG initCount = 0;
};
thread_local ThreadRecord thread;
} // namespace

HRESULT CoInitializeEx(void* reserved, DWORD coInit) {
    return com::runtimeCall([&] {
        constexpr DWORD known = COINIT_MULTITHREADED | COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE |
                                COINIT_SPEED_OVER_MEMORY;
        if (reserved != nullptr || (coInit & ~known) != 0) return E_INVALIDARG;
        const ComApartment wanted =
            (coInit & COINIT_APARTMENTTHREADED) ? ComApartment::SingleThreaded : ComApartment::MultiThreaded;
        if (thread.initCount == 0) {
            thread.kind = wanted;
            thread.initCount = 1;
            return S_OK;
        }
        if (thread.kind != wanted) return RPC_E_CHANGED_MODE;
        ++thread.initCount;
        return S_FALSE;
    });
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    com::runtimeRelease([] {
        if (thread.initCount == 0) return;
        if (--thread.initCount == 0) thread.kind = ComApartment::None;
    });
}

ComApartment comApartmentOfThread() {
    return thread.kind;
}
