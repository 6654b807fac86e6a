// The COM server entry points of libZeltoSwitch.so. They forward to the driver's module object
// (framework::CZeltoSwitchModule::current()), which the layer holding the COM classes builds with
// its object map; before one exists the library serves no class and registers nothing.
// Registration writes the registry's files under their lock, so it runs with no cancellation
// acting anywhere inside.
#include "framework/module/CZeltoSwitchModule.h"
#include "platform/ThreadCancellation.h"

#define ZELTO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using framework::CZeltoSwitchModule;

constexpr DWORD DLL_PROCESS_ATTACH = 1;

CZeltoSwitchModule* module() {
    return CZeltoSwitchModule::current();
}
} // namespace

ZELTO_EXPORT BOOL DllMain(void* /*instance*/, DWORD reason, void* /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    return framework::zeltoLibraryProcessAttach(module());
}

ZELTO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    CZeltoSwitchModule* server = module();
    return server != nullptr ? server->DllGetClassObject(clsid, riid, object) : E_UNEXPECTED;
}

ZELTO_EXPORT HRESULT DllCanUnloadNow() {
    return comModuleLockCount() == 0 ? S_OK : S_FALSE;
}

ZELTO_EXPORT HRESULT DllRegisterServer() {
    const CancellationHold hold(CancellationHold::Uninterrupted);
    CZeltoSwitchModule* server = module();
    return server != nullptr ? server->DllRegisterServer() : E_UNEXPECTED;
}

ZELTO_EXPORT HRESULT DllUnregisterServer() {
    const CancellationHold hold(CancellationHold::Uninterrupted);
    CZeltoSwitchModule* server = module();
    return server != nullptr ? server->DllUnregisterServer() : E_UNEXPECTED;
}

ZELTO_EXPORT HRESULT DllInstall(BOOL install, LPCOLESTR commandLine) {
    const CancellationHold hold(CancellationHold::Uninterrupted);
    CZeltoSwitchModule* server = module();
    return server != nullptr ? server->DllInstall(install, commandLine) : E_UNEXPECTED;
}

// Linux has no entry callback: the library's load runs the process-attach part once. It needs no
// module object (none can fail to initialise here), so the order of static initialisers is free.
// Its result cannot refuse a load on Linux.
__attribute__((constructor)) static void onLibraryLoad() {
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}
