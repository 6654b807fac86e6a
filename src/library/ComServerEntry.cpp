// The COM server entry points of libZeltoSwitch.so. They forward to the driver's module object
// (framework::CZeltoSwitchModule::current()), which the layer holding the COM classes builds with
// its object map; before one exists the library serves no class and registers nothing.
// Registration writes the registry's files under their lock, so it runs with no cancellation
// acting anywhere inside; a class object is asked for under a call's hold.
#include "framework/module/CZeltoSwitchModule.h"
#include "platform/ThreadCancellation.h"

#define ZELTO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using framework::CZeltoSwitchModule;

constexpr DWORD DLL_PROCESS_ATTACH = 1;

CZeltoSwitchModule* module() {
    return CZeltoSwitchModule::current();
}

// Runs an entry point's step on the module object, held as `kind` asks.
template <class Step> HRESULT onModule(CancellationHold::Kind kind, Step&& step) {
    return cancellation::held(
        [&] {
            CZeltoSwitchModule* server = module();
            return server != nullptr ? step(*server) : E_UNEXPECTED;
        },
        kind);
}
} // namespace

ZELTO_EXPORT BOOL DllMain(void* /*instance*/, DWORD reason, void* /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    return framework::zeltoLibraryProcessAttach(module());
}

ZELTO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return onModule(CancellationHold::Call,
                    [&](CZeltoSwitchModule& server) { return server.DllGetClassObject(clsid, riid, object); });
}

ZELTO_EXPORT HRESULT DllCanUnloadNow() {
    return comModuleLockCount() == 0 ? S_OK : S_FALSE;
}

ZELTO_EXPORT HRESULT DllRegisterServer() {
    return onModule(CancellationHold::Uninterrupted,
                    [](CZeltoSwitchModule& server) { return server.DllRegisterServer(); });
}

ZELTO_EXPORT HRESULT DllUnregisterServer() {
    return onModule(CancellationHold::Uninterrupted,
                    [](CZeltoSwitchModule& server) { return server.DllUnregisterServer(); });
}

ZELTO_EXPORT HRESULT DllInstall(BOOL install, LPCOLESTR commandLine) {
    return onModule(CancellationHold::Uninterrupted,
                    [&](CZeltoSwitchModule& server) { return server.DllInstall(install, commandLine); });
}

// Linux has no entry callback: the library's load runs the process-attach part once. It needs no
// module object (none can fail to initialise here), so the order of static initialisers is free.
// Its result cannot refuse a load on Linux.
__attribute__((constructor)) static void onLibraryLoad() {
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}
