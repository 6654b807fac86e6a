/*
 * Stops scans by an abort followed by a clear, on one card (stopScan) or on many in two rounds
 * (stopEvery). Tarlo cards take a numeric command, the others a put to a path. Both ways keep one
 * rule: the clear follows an abort that succeeded or that the card refused, but not one that got
 * no answer, and either success counts as stopped. Failures arrive as codes or as exceptions, and
 * the refusedByCard overloads sort out the refusals in each.
 */
#include "switch/scan/ScanModules.h"

#include <algorithm>
#include <exception>
#include <numeric>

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
    // The put gives no code; its failure comes as an exception, so getting here counts as success.
    return 0;
}

ErrorCode ScanModules::clearScan(const ModuleEntry& module) const {
    if (module.transport == kTransportTarlo) return clearTarloScan(tarlo(), module.tarloNode);
    put(module, "scan/clear");
    return 0;
}

// The abort's failure is reported ahead of the clear's, so stopped may be true although a code is
// returned or an exception thrown. If the abort throws anything but a refusal, stopped keeps the
// caller's value.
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
        // A failed clear is swallowed only after a refused abort, whose own failure is then
        // reported. A thread cancellation must go on unwinding.
        if (unwindingCancelledThread() || stopped) throw;
        // This only keeps stopped false; the value is not returned, as the abort's failure goes
        // first.
        cleared = -1;
    }
    stopped = stopped || cleared == 0;
    if (refusal) std::rethrow_exception(refusal);
    return aborted != 0 ? aborted : cleared;
}

std::vector<std::size_t> everyPosition(std::size_t cards) {
    std::vector<std::size_t> positions(cards);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    return positions;
}

bool refusedByCard(ErrorCode code) {
    // Codes whose upper half is 0xBAAD are no refusal: 0xBAAD0001 gives false, 0x80042002 true.
    return code != 0 && (static_cast<std::uint32_t>(code) & 0xFFFF0000u) != 0xBAAD0000u;
}

bool refusedByCard(const jboe::BadTransfer& failure) {
    const std::set<int>& codes = failure.codes();
    // One code below 400 is enough to deny a refusal: {404, 500} is one, {404, 0} is not.
    return !codes.empty() && std::all_of(codes.begin(), codes.end(), [](int code) { return code >= 400; });
}

namespace {

// The card answered with a refusal of its own (a Tarlo status, an HTTP status of 400 or more).
bool refusedStop(const CardReply& reply) {
    if (!reply.answered) return false;
    if (!reply.failure) return refusedByCard(reply.code);
    try {
        std::rethrow_exception(reply.failure);
    } catch (const jboe::BadTransfer& e) {
        return refusedByCard(e);
    } catch (...) {
        return false;
    }
}

} // namespace

// Results follow the order of positions, each of which must be a valid index into modules, as it
// is not checked.
std::vector<CardStop> ScanModules::stopEvery(const std::vector<std::size_t>& positions,
                                             CardRoundClock::time_point abortEnd,
                                             CardRoundClock::time_point clearEnd) const {
    std::vector<const ModuleEntry*> cards;
    for (std::size_t k : positions)
        cards.push_back(&modules[k]);
    const std::vector<CardReply> aborted = sendToEveryCard(link, cards, {kAbort, "scan/abort"}, abortEnd);
    std::vector<CardStop> stops(cards.size());
    // The clear after a refused abort too, as stopScan does; a card that gave no answer has had its
    // round.
    std::vector<const ModuleEntry*> toClear;
    // Maps each reply of the clear round back to its card's place in stops.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        stops[i] = {aborted[i], aborted[i].done()};
        if (aborted[i].done() || refusedStop(aborted[i])) {
            toClear.push_back(cards[i]);
            at.push_back(i);
        }
    }
    if (toClear.empty()) return stops;
    const std::vector<CardReply> cleared =
        sendToEveryCard(link, toClear, {kScanClear, "scan/clear"}, clearEnd);
    for (std::size_t j = 0; j < at.size(); ++j) {
        CardStop& stop = stops[at[j]];
        // A refused abort stays the reported reply even when the clear succeeds and marks the card
        // stopped.
        if (stop.reply.done()) stop.reply = cleared[j];
        stop.stopped = stop.stopped || cleared[j].done();
    }
    return stops;
}
