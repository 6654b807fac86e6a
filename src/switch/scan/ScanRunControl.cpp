// Run control of a started scan: abort, the software trigger and the wait for the end. The cards run
// the scan by themselves; these only talk to them.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "core/frame/MethodFrame.h"
#include "core/selftest/TarloTimeoutRaise.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloClient.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"
#include "switch/driver/CardRound.h"
#include "switch/driver/EmergencyStopTimes.h"
#include "switch/driver/FirstCardFailure.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/TarloStatusExchange.h"
#include "switch/hooks/SwitchClassMessages.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanModules.h"
#include "switch/scan/ScanQuestion.h"
#include "switch/scan/WaitBesideStop.h"

namespace {

#define SCAN(name) "ImpSwitchScan::" name

constexpr unsigned kGuards = frame::kConnected | frame::kRelayModeOff;
constexpr std::uint32_t kSoftwareTrigger = 0x7FFF0016;
constexpr std::uint32_t kWaitForEnd = 0x7FFF001C;
constexpr ErrorCode kNotScanning = kSwitchNotScanning;
constexpr ErrorCode kStillScanning = kSwitchScanning;
constexpr ErrorCode kNotSoftwareTrigger = errorCode(0x80041001);
constexpr ErrorCode kMaxTimeExceeded = kSwitchMaxTimeExceeded;
constexpr ErrorCode kDeviceTimeout = E_ZELTOSWITCH_TIMEOUT;
constexpr ErrorCode kSliceSpent = errorCode(0x80008004);
constexpr std::int32_t kMaxSliceMs = 60000;
// Beyond a slice, the time a card may take to answer once its slice has run out.
constexpr std::int64_t kReplyMarginMs = 5000;

// Waits for one Tarlo module in slices of at most a minute against its own budget; 0 when its scan
// ended, else the failure.
// A negative time waits as long as the cards' 32-bit budget holds.
std::int64_t waitBudget(std::int32_t maxTimeMilliSeconds) {
    return maxTimeMilliSeconds < 0 ? INT32_MAX : maxTimeMilliSeconds;
}

ErrorCode waitForTarloModule(TarloClient* client, int node, std::int32_t maxTimeMilliSeconds) {
    std::int64_t budget = waitBudget(maxTimeMilliSeconds);
    for (;;) {
        std::int32_t slice = static_cast<std::int32_t>(std::min<std::int64_t>(budget, kMaxSliceMs));
        std::int32_t seconds = slice / 1000;
        std::int32_t nanoseconds = (slice % 1000) * 1000000;
        const int sent = tarloSendCommand(client, node, kWaitForEnd, "%4 %4", &seconds, &nanoseconds);
        if (sent < 0) return sent;
        if (sent != 0 && sent != 2) return TARLO_ARGUMENT_MISMATCH;
        std::int32_t status = 0;
        int replyNode = node;
        const int received =
            tarloReceiveReply(client, &replyNode, ~kWaitForEnd, "%4 %4 %4", &status, &seconds, &nanoseconds);
        if (received < 0) return received;
        if (received != 0 && received != 3) return TARLO_ARGUMENT_MISMATCH;
        // A card that reports more unspent time than it was given cannot lengthen the wait.
        const std::int64_t unspent = std::int64_t{seconds} * 1000 + nanoseconds / 1000000;
        budget += std::min<std::int64_t>(unspent, slice) - slice;
        if (status == 0) return 0;
        if (status != kSliceSpent) return status;
        if (budget <= 0) return kMaxTimeExceeded;
        cancellation::longWaitStep(); // the slice was answered: nothing is owed
    }
}

// A card that failed to say whether it scans is stopped all the same; its failure is answered.
void keepFailuresToSay(const ScanModules& cards, const ScanAnswers& answers, FirstCardFailure& failures) {
    for (const CardAnswer& answer : answers.cards) {
        if (answer.answer != ScanAnswer::CannotSay) continue;
        const ModuleEntry* module = &cards.modules[answer.position];
        failures.attempt(module, [&] {
            if (answer.failure) std::rethrow_exception(answer.failure);
            failures.keep(module, answer.code);
        });
    }
}

} // namespace

std::int32_t ImpSwitchScan::Abort() {
    static constexpr auto kSpec = frame::methodForm(SCAN("Abort"), "Abort", kGuards);
    return frame::run(*core, kSpec, {}, [&] {
        // A card whose scan the session does not know to be stopped (silent on the question, unable
        // to say, or owing a stop it refused) may still play a list: the cards are stopped all the
        // same.
        if (QueryIsScanning() == 0 && !cardScans.anyMayScan())
            frame::raise(core->errorManager(), kNotScanning);
        stopCards();
        // The cards stopped where they were: the driver takes over what they hold.
        takeOverFromCards(pathsBeforeScan);
        takenOver = true;
    });
}

void ImpSwitchScan::stopCards() {
    const ScanModules cards = scanModulesOf(core);
    // Every card gets its stop at once, whatever one of them answers; a card that gives no answer
    // costs the call the link's time-out once, not once per card, and the first failure is
    // answered, naming its card, once every card had its stop.
    const std::vector<CardStop> stops =
        cards.stopEvery(everyPosition(cards.modules.size()), linkTimeOut(), linkTimeOut());
    for (std::size_t k = 0; k < stops.size(); ++k)
        if (stops[k].stopped)
            cardScans.stopped(k);
        else
            cardScans.stopRefused(k);
    scanEnded = true;
    for (std::size_t k = 0; k < stops.size(); ++k)
        stops[k].reply.raise(cards.modules[k], cards.errors);
}

void ImpSwitchScan::stopEveryCard(FirstCardFailure& failures, const EmergencyStopTimes& times) {
    const ScanModules cards = scanModulesOf(core);
    // Where a scan may run, the cards that can answer are asked whether theirs does, within the
    // question's share of the stop's time: the stop needs no answer, so a card that gives none in
    // time is stopped as one that scans. Cards not known, or once silent, are stopped unasked
    // where they may scan.
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; initiated && k < cards.modules.size(); ++k)
        if (!cardScans.deaf(k) && !cardScans.bounded(k)) asked.push_back(k);
    if (!asked.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            times.question - std::chrono::steady_clock::now());
        keepFailuresToSay(cards, askWithinBound(asked, std::min(left, kScanQuestionTime)), failures);
    }
    std::vector<std::size_t> toStop;
    for (std::size_t k = 0; k < cards.modules.size(); ++k)
        if (cardScans.mayScan(k)) toStop.push_back(k);
    // Every card's abort leaves before any answer is awaited, and then every stopped card's clear,
    // each round within half of what the step has left: however many cards are silent, every card
    // that answers is stopped and cleared.
    const auto now = std::chrono::steady_clock::now();
    const auto abortEnd = times.stops > now ? now + (times.stops - now) / 2 : times.stops;
    const std::vector<CardStop> stops = cards.stopEvery(toStop, abortEnd, times.stops);
    bool stopped = true;
    for (std::size_t i = 0; i < toStop.size(); ++i) {
        const ModuleEntry& module = cards.modules[toStop[i]];
        if (stops[i].stopped) {
            cardScans.stopped(toStop[i]);
        } else {
            cardScans.stopRefused(toStop[i]);
            stopped = false;
        }
        if (!stops[i].reply.done())
            failures.attempt(&module, [&] { stops[i].reply.raise(module, cards.errors); });
    }
    // With every card stopped no scan is left to ask about; one that refused may still run its list,
    // so the guards go on asking.
    if (stopped) initiated = false;
    scanEnded = false;
}

void ImpSwitchScan::stopOwedCard(const ScanModules& cards, std::size_t k) {
    const ModuleEntry& module = cards.modules[k];
    bool stopped = false;
    try {
        cards.onCard(module, [&] { cards.stopScan(module, stopped); });
    } catch (...) {
        if (unwindingCancelledThread()) throw;
    }
    if (!stopped) {
        // Named by its slot with the card's own refusal would read as a failed trigger: what the
        // caller must learn is that the card still runs the list it was told to stop.
        raiseForCard(module.slot, kStillScanning, core->errorManager().formatMessage(kStillScanning));
    }
    cardScans.stopped(k);
}

std::int32_t ImpSwitchScan::SendSoftwareTrigger() {
    static constexpr auto kSpec =
        frame::methodForm(SCAN("SendSoftwareTrigger"), "SendSoftwareTrigger", kGuards);
    return frame::run(*core, kSpec, {}, [&] {
        std::uint32_t running = static_cast<std::uint32_t>(QueryIsScanning());
        if (running == 0) frame::raise(core->errorManager(), kNotScanning);
        if (input != kTriggerInputSwTrigFunc) frame::raise(core->errorManager(), kNotSoftwareTrigger);
        const ScanModules cards = scanModulesOf(core);
        // A card that refused the stop it was given may still play its list: no trigger of this
        // session moves it on. It is stopped first, before any card is triggered; one that still
        // refuses fails the call, naming the card.
        for (std::size_t k = 0; k < cards.modules.size(); ++k) {
            if (!cardScans.stopOwed(k)) continue;
            stopOwedCard(cards, k);
            running &= ~(1u << (k % 32));
        }
        if (running == 0) frame::raise(core->errorManager(), kNotScanning);
        const WaitBesideStop besideStop(core->stopLine);
        std::uint32_t k = 0;
        for (const ModuleEntry& module : cards.modules) {
            // Cards that have finished their scan get nothing.
            if ((running & (1u << (k++ % 32))) == 0) continue;
            cards.onCard(module, [&] {
                cards.checkOn(module, unlessStopped([&]() -> ErrorCode {
                                  if (module.transport == kTransportTarlo)
                                      return tarloStatusExchange(cards.tarlo(), module.tarloNode,
                                                                 kSoftwareTrigger, "");
                                  cards.put(module, "scan/send_soft_trigger");
                                  return 0;
                              }));
            });
        }
    });
}

std::int32_t ImpSwitchScan::WaitForScanComplete(std::int32_t maxTimeMilliSeconds) {
    static constexpr frame::MethodSpec kSpec{SCAN("WaitForScanComplete"), kGuards};
    ErrorManager& errors = core->errorManager();
    return frame::run(
        *core, kSpec, {{"maxTimeMilliSeconds", maxTimeMilliSeconds}},
        [&] {
            // A card the open could not ask may still run the list an earlier program left.
            if (!initiated && askUnansweredCards() == 0) frame::raise(errors, kNotScanning);
            const ScanModules cards = scanModulesOf(core);
            // Each slice must be answered within the Tarlo reply time-out, however short it was set.
            const std::int64_t longestSlice = std::clamp<std::int64_t>(
                maxTimeMilliSeconds < 0 ? kMaxSliceMs : maxTimeMilliSeconds, 0, kMaxSliceMs);
            TarloTimeoutRaise timeout(cards.link, core->options.Simulate, longestSlice + kReplyMarginMs);
            // A card answers once its scan has ended or its slice has run out; a cancellation acts
            // between the transport's polls for that answer and drops the unfinished exchange with
            // its connection (a Tarlo card's, an HTTP transfer's), or leaves a DDS request unmatched.
            // A stop that comes for the session meanwhile (Disable, an abort, a reset from another
            // thread) ends the wait the same way, at once: it is answered as a wait whose scan an
            // abort ended, and the stop then takes the session.
            const cancellation::LongWait longWait(&core->stopLine);
            try {
                for (const ModuleEntry& module : cards.modules) {
                    if (module.transport == kTransportTarlo)
                        cards.check(waitForTarloModule(cards.tarlo(), module.tarloNode, maxTimeMilliSeconds));
                    else
                        // The card answers when its scan has ended: the transfer may last the whole wait.
                        cards.link.putValueWithin(module.path + "wait_for_complete",
                                                  jboe::Object(maxTimeMilliSeconds),
                                                  waitBudget(maxTimeMilliSeconds) + kReplyMarginMs);
                }
            } catch (const WaitStopped&) {
                return;
            }
            scanEnded = true;
        },
        [&](const Wardek::ZeltoException& e) {
            // A device link that timed out means the wait itself ran out of time.
            if (e.code() == kDeviceTimeout) errors.throwFormatted(kMaxTimeExceeded);
            errors.throwFormatted(e.code(), e.text());
        });
}
