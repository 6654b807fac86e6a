// What the driver knows of the cards' scans where it did not start or stop them itself: across a
// reset, an open without reset and a start that a card refused, the driver and the cards agree on
// whether a list runs and on the coils it left.
#include "platform/ThreadCancellation.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanCompiler.h"
#include "switch/scan/ScanModules.h"
#include "switch/scan/ScanQuestion.h"

namespace {

// What an open without reset, or a later call, waits at most for the cards to say whether they
// scan. A Tarlo wait may run one slice (250 ms) past it; with the rest of the open, an open beside
// a card that never answers stays within two seconds.
constexpr std::chrono::milliseconds kScanQuestionTime{1500};

} // namespace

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
    if (stopped) {
        initiated = false;
        unansweredCards.clear();
    }
    scanEnded = false;
}

void ImpSwitchScan::adoptCards() {
    // The trigger settings the cards hold are not known: the first scan gives them the attributes'.
    triggersToSend = true;
    initiated = false;
    scanEnded = false;
    unansweredCards.clear();
    if (core->options.Simulate) return;
    const std::size_t cards = switchOf(core).switchState->modules.size();
    for (std::size_t k = 0; k < cards; ++k)
        unansweredCards.push_back(k);
    askCards(true);
}

std::uint32_t ImpSwitchScan::askUnansweredCards() {
    return askCards(false);
}

std::uint32_t ImpSwitchScan::askCards(bool askAgainLater) {
    if (unansweredCards.empty()) return 0;
    const ScanAnswers answers = askCardsWithin(scanModulesOf(core), unansweredCards, kScanQuestionTime);
    // A card silent a second time does not know the question (a firmware that drops it): it is taken
    // as not scanning from then on, so that it holds up no later call by the question's bound.
    unansweredCards = askAgainLater ? answers.unanswered : std::vector<std::size_t>{};
    // One card that scans is enough: from here on every guard asks them all.
    if (answers.scanning != 0) {
        initiated = true;
        unansweredCards.clear();
    }
    return answers.scanning;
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
