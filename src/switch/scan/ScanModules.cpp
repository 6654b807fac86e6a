#include "switch/scan/ScanModules.h"

#include <exception>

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

ErrorCode ScanModules::stopScan(const ModuleEntry& module, bool& stopped) const {
    stopped = false;
    ErrorCode first = 0;
    std::exception_ptr raised;
    for (ErrorCode (ScanModules::*step)(const ModuleEntry&) const :
         {&ScanModules::abortScan, &ScanModules::clearScan}) {
        try {
            const ErrorCode e = (this->*step)(module);
            if (e == 0)
                stopped = true;
            else if (first == 0 && !raised)
                first = e;
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            if (first == 0 && !raised) raised = std::current_exception();
        }
    }
    if (raised) std::rethrow_exception(raised);
    return first;
}
