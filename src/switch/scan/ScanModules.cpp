#include "switch/scan/ScanModules.h"

#include <algorithm>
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
    std::exception_ptr refusal;
    ErrorCode aborted = 0;
    try {
        aborted = abortScan(module);
    } catch (const jboe::BadTransfer& e) {
        if (!refusedByCard(e)) throw;
        refusal = std::current_exception();
    }
    stopped = aborted == 0 && !refusal;
    if (!stopped && !refusal && !refusedByCard(aborted)) return aborted; // no answer: nothing more
    ErrorCode cleared = 0;
    try {
        cleared = clearScan(module);
    } catch (...) {
        if (unwindingCancelledThread() || stopped) throw;
        cleared = -1;
    }
    stopped = stopped || cleared == 0;
    if (refusal) std::rethrow_exception(refusal);
    return aborted != 0 ? aborted : cleared;
}

bool refusedByCard(ErrorCode code) {
    return code != 0 && (static_cast<std::uint32_t>(code) & 0xFFFF0000u) != 0xBAAD0000u;
}

bool refusedByCard(const jboe::BadTransfer& failure) {
    const std::set<int>& codes = failure.codes();
    return !codes.empty() && std::all_of(codes.begin(), codes.end(), [](int code) { return code >= 400; });
}
