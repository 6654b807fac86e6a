#include "switch/scan/ScanModules.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/driver/TarloStatusExchange.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"

namespace {

constexpr std::uint32_t kAbort = 0x7FFF0015;

} // namespace

ScanModules scanModulesOf(ImpZeltoInherent* core) {
    return {*core->clientManager, core->errorManager(), switchOf(core).switchState->modules};
}

ErrorCode ScanModules::abortScan(const ModuleEntry& module) const {
    if (module.transport == kTransportTarlo)
        return tarloStatusExchange(tarlo(), module.tarloNode, kAbort, "");
    put(module, "scan/abort");
    return 0;
}

ErrorCode ScanModules::clearScan(const ModuleEntry& module) const {
    if (module.transport == kTransportTarlo) return clearTarloScan(tarlo(), module.tarloNode);
    put(module, "scan/clear");
    return 0;
}

ErrorCode ScanModules::stopScan(const ModuleEntry& module) const {
    if (const ErrorCode e = abortScan(module); e != 0) return e;
    return clearScan(module);
}
