// What the driver knows of the cards' scans where it did not start or stop them itself: across a
// reset, an open without reset and a start that a card refused, the driver and the cards agree on
// whether a list runs and on the coils it left.
#include "core/frame/MethodFrame.h"
#include "platform/ThreadCancellation.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanCompiler.h"
#include "switch/scan/ScanModules.h"
#include "switch/scan/ScanQuestion.h"
#include "switch/scan/WaitBesideStop.h"

void ImpSwitchScan::stopScansForReset() {
    const ScanModules cards = scanModulesOf(core);
    // every card's stop at once, so that one card that never answers costs the reset its time-out once
    const std::vector<CardStop> stops =
        cards.stopEvery(everyPosition(cards.modules.size()), linkTimeOut(), linkTimeOut());
    bool stopped = true;
    for (std::size_t k = 0; k < stops.size(); ++k) {
        if (stops[k].stopped) {
            cardScans.stopped(k);
            continue;
        }
        cardScans.stopRefused(k);
        stopped = false;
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
    const std::size_t cards = switchOf(core).switchState->modules.size();
    cardScans.reset(cards);
    if (core->options.Simulate) return;
    askWithinBound(everyPosition(cards));
}

std::uint32_t ImpSwitchScan::askUnansweredCards() {
    // The common road: every card answered the open.
    if (!cardScans.anyToAskAgain()) return 0;
    return askWithinBound(cardScans.toAskAgain()).scanning;
}

ScanAnswers ImpSwitchScan::askWithinBound(const std::vector<std::size_t>& positions,
                                          std::chrono::milliseconds limit) {
    const WaitBesideStop besideStop(core->stopLine);
    ScanAnswers answers;
    try {
        answers = askCardsWithin(scanModulesOf(core), positions, limit);
    } catch (const WaitStopped&) {
        frame::raise(core->errorManager(), E_ZELTOSWITCH_TIMEOUT);
    }
    cardScans.record(answers);
    // One card that scans is enough: from here on every guard asks the cards.
    if (answers.scanning != 0) initiated = true;
    return answers;
}

void ImpSwitchScan::takeOverFromCards(const RoutesBefore& before) {
    ImpSwitch& driver = switchOf(core);
    driver.ReadCoilStates();
    ImpSwitchState& model = *driver.switchState;
    const ScanTarget target{scanModulesOf(core), *model.topology, model.images};
    ScanCompiler(target, {mode}).takeOver(scanEntries, before);
}

void ImpSwitchScan::takeOverAfterRefusedStart(const RoutesBefore& before) {
    try {
        takeOverFromCards(before);
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        // The refusal is what the caller must learn; a card that cannot be read now keeps the copy
        // from before the scan.
    }
}
