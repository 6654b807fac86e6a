// ConfigureList and Initiate: the list and its mode stored, then compiled, downloaded and started.
#include <utility>

#include "core/frame/MethodFrame.h"
#include "platform/ThreadCancellation.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanCompiler.h"

namespace {

// Stores a scan and starts it. ConfigureList replaces the entries, text and mode together, then
// writes the mode to the object-protocol cards. Initiate needs those entries; it sends pending
// trigger settings, runs a ScanCompiler over the list, and on success records the routes from
// before the scan and resets the scan flags.
constexpr unsigned kGuards = frame::kConnected | frame::kRelayModeOff | frame::kNotScanning;
constexpr ErrorCode kBadMode = errorCode(0x80018004);
constexpr ErrorCode kNoScanList = errorCode(0x80042004);

} // namespace

std::int32_t ImpSwitchScan::ConfigureList(const std::string& list, std::int32_t mode) {
    static constexpr auto kSpec = frame::methodForm("ImpSwitchScan::ConfigureList", "ConfigureList", kGuards);
    return frame::run(*core, kSpec, {{"list", list}, {"mode", mode}}, [&] {
        ErrorManager& errors = core->errorManager();
        if (mode < kScanModeBreakBeforeMake || mode > kScanModeNone) frame::raise(errors, kBadMode);
        // Mode and list are both checked before a member changes, so a refused call keeps the
        // previous scan whole.
        std::vector<ScanEntry> parsed = parse(list);
        if (parsed.empty()) frame::raise(errors, kNoScanList);
        clearScanEntries();
        scanEntries = std::move(parsed);
        this->list = list;
        this->mode = mode;
        const ScanModules cards = scanModulesOf(core);
        for (const ModuleEntry& module : cards.modules)
            if (module.transport == kTransportObjectProtocol)
                cards.onCard(module, [&] { cards.put(module, "scan/mode", jboe::Object(mode)); });
    });
}

std::int32_t ImpSwitchScan::Initiate() {
    static constexpr auto kSpec = frame::methodForm("ImpSwitchScan::Initiate", "Initiate", kGuards);
    return frame::run(*core, kSpec, {}, [&] {
        if (scanEntries.empty()) frame::raise(core->errorManager(), kNoScanList);
        // Sent before the compiler runs, so the cards have their trigger lines when the start
        // arrives. The call clears the flag, and a later start skips it.
        if (triggersToSend) sendTriggerConfiguration();
        ImpSwitchState& model = *switchOf(core).switchState;
        const ScanTarget target{scanModulesOf(core), *model.topology, model.images,
                                !core->clientManager->tarloCards.empty(), switchOf(core).options.Simulate};
        // Continuous wins over the count: false with repeat 3 passes 3, true passes -1.
        ScanCompiler compiler(target, {mode, continuous ? -1 : repeat, delay});
        try {
            compiler.run(scanEntries);
        } catch (...) {
            // Takeover is needed just when the start got as far as the cards; before that no scan
            // can have moved their relays. It is also left out while a cancelled thread unwinds.
            if (compiler.startReachedCards() && !unwindingCancelledThread())
                takeOverAfterRefusedStart(compiler.takeRoutesBefore());
            // Rethrown so that frame::run sees the error and a thread's cancellation can go on
            // unwinding.
            throw;
        }
        // Reached after a successful run alone, so a failed start never marks the scan as
        // initiated here.
        pathsBeforeScan = compiler.takeRoutesBefore();
        cardScans.started(model.modules.size());
        initiated = true;
        takenOver = false;
        scanEnded = false;
    });
}
