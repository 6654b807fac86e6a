#include "switch/scan/ScanModules.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/driver/TarloStatusExchange.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"

namespace {

constexpr std::uint32_t kAbort = 0x7FFF0015;
constexpr std::uint32_t kScanClear = 0x7FFF0013;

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

std::vector<CardReply> ScanModules::stopEvery(const std::vector<std::size_t>& positions,
                                              CardRoundClock::time_point abortEnd,
                                              CardRoundClock::time_point clearEnd) const {
    std::vector<const ModuleEntry*> cards;
    for (std::size_t k : positions)
        cards.push_back(&modules[k]);
    std::vector<CardReply> replies = sendToEveryCard(link, cards, {kAbort, "scan/abort"}, abortEnd);
    std::vector<const ModuleEntry*> stopped;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (replies[i].done()) {
            stopped.push_back(cards[i]);
            at.push_back(i);
        }
    if (stopped.empty()) return replies;
    const std::vector<CardReply> cleared =
        sendToEveryCard(link, stopped, {kScanClear, "scan/clear"}, clearEnd);
    for (std::size_t j = 0; j < at.size(); ++j)
        replies[at[j]] = cleared[j];
    return replies;
}
