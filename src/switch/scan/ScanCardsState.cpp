// What the driver knows of the cards' scans where it did not start or stop them itself: across a
// reset, an open without reset and a start that a card refused, the driver and the cards agree on
// whether a list runs and on the coils it left.
#include "platform/ThreadCancellation.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanCompiler.h"
#include "switch/scan/ScanModules.h"

void ImpSwitchScan::stopScansForReset() {
    const ScanModules cards = scanModulesOf(core);
    bool stopped = true;
    for (const ModuleEntry& module : cards.modules) {
        try {
            if (cards.stopScan(module) != 0) stopped = false;
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            stopped = false;
        }
    }
    // A card that refused (one without a list, on some firmware) is left to its own reset, and the
    // guards go on asking the cards if they were asking.
    if (stopped) initiated = false;
    scanEnded = false;
}

void ImpSwitchScan::adoptCards() {
    // The trigger settings the cards hold are not known: the first scan gives them the attributes'.
    triggersToSend = true;
    initiated = false;
    scanEnded = false;
    if (core->options.Simulate) return;
    for (const ModuleEntry& module : switchOf(core).switchState->modules) {
        bool scanning = false;
        try {
            if (askScanning(module, scanning) != 0) continue;
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            // A card that cannot say is taken as not scanning: the open does not fail for it.
            continue;
        }
        // One card that scans is enough: from here on every guard asks them all.
        if (scanning) {
            initiated = true;
            return;
        }
    }
}

void ImpSwitchScan::takeOverFromCards(const std::vector<ChannelRoute>& before) {
    ImpSwitch& driver = switchOf(core);
    driver.ReadCoilStates();
    ImpSwitchState& model = *driver.switchState;
    const ScanTarget target{scanModulesOf(core), *model.topology, model.images};
    ScanCompiler(target, {mode}).takeOver(scanEntries, before);
}

void ImpSwitchScan::takeOverAfterRefusedStart(const std::vector<ChannelRoute>& before) {
    try {
        takeOverFromCards(before);
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        // The refusal is what the caller must learn; a card that cannot be read now keeps the copy
        // from before the scan.
    }
}
