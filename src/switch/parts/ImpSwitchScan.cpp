#include "switch/parts/ImpSwitchScan.h"

#include "link/device/ClientManager.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/scan/ScanListParser.h"
#include "switch/scan/ScanModules.h"
#include "switch/scan/ScanQuestion.h"
#include "switch/scan/WaitBesideStop.h"

namespace {

constexpr std::uint32_t kScanClear = 0x7FFF0013;

} // namespace

ImpSwitchScan::ImpSwitchScan(ImpZeltoInherent* core)
    : Continuous{this, &ImpSwitchScan::get_Continuous, &ImpSwitchScan::put_Continuous},
      Delay{this, &ImpSwitchScan::get_Delay, &ImpSwitchScan::put_Delay},
      IsScanning{this, &ImpSwitchScan::get_IsScanning, nullptr},
      List{this, &ImpSwitchScan::get_List, &ImpSwitchScan::put_List}, Mode{this, &ImpSwitchScan::get_Mode,
                                                                           &ImpSwitchScan::put_Mode},
      NumberOfColumns{this, &ImpSwitchScan::get_NumberOfColumns, nullptr},
      NumberOfRows{this, &ImpSwitchScan::get_NumberOfRows, nullptr}, Repeat{this, &ImpSwitchScan::get_Repeat,
                                                                            &ImpSwitchScan::put_Repeat},
      Input{this, &ImpSwitchScan::get_Input, &ImpSwitchScan::put_Input},
      AdvancedOutput{this, &ImpSwitchScan::get_AdvancedOutput, &ImpSwitchScan::put_AdvancedOutput},
      core(core) {}

ImpSwitchScan::~ImpSwitchScan() {
    clearScanEntries();
}

std::int32_t ImpSwitchScan::QueryIsScanning() {
    if (!initiated) return static_cast<std::int32_t>(askUnansweredCards());
    const ScanModules cards = scanModulesOf(core);
    std::uint32_t running = 0;
    const WaitBesideStop besideStop(core->stopLine);
    // Cards not known, or once silent, are asked together afterwards, within the open's bound.
    std::vector<std::size_t> bounded;
    for (std::size_t k = 0; k < cards.modules.size(); ++k) {
        if (cardScans.deaf(k)) continue;
        if (cardScans.bounded(k)) {
            bounded.push_back(k);
            continue;
        }
        // A card that answers that it cannot say counts as not scanning; one that stops answering
        // fails the call, as any request to it would.
        const ScanAnswer answer = askScanning(cards, cards.modules[k]);
        cardScans.answered(k, answer);
        if (answer == ScanAnswer::Scanning) running |= 1u << (k % 32);
    }
    if (!bounded.empty()) {
        const ScanAnswers answers = askWithinBound(bounded);
        raiseWhatNoCardSaid(cards, answers);
        running |= answers.scanning;
    }
    // Only a poll that reached every module may say the cards have stopped: after a failed one the
    // not-scanning guard must keep refusing relay changes. The same holds for the read after it.
    if (running == 0) followCardsAgain();
    initiated = running != 0;
    return static_cast<std::int32_t>(running);
}

ScanAnswer ImpSwitchScan::askScanning(const ScanModules& cards, const ModuleEntry& module) {
    ScanAnswer answer = ScanAnswer::CannotSay;
    cards.onCard(module, [&] {
        cards.checkOn(module, unlessStopped([&]() -> ErrorCode {
            if (module.transport == kTransportTarlo) {
                TarloClient* client = cards.tarlo();
                if (const ErrorCode sent = sendScanningQuestion(client, module.tarloNode); sent != 0) return sent;
                bool scanning = false;
                bool answered = false;
                const ErrorCode e = readScanningAnswer(client, module.tarloNode, scanning, answered);
                if (!answered) return e;
                if (e == 0) answer = scanning ? ScanAnswer::Scanning : ScanAnswer::NotScanning;
                return 0; // a status of the card's own: it cannot say
            }
            try {
                jboe::Object value;
                cards.link.getValue(module.path + "scan/scanning", value);
                answer = value.asBool() ? ScanAnswer::Scanning : ScanAnswer::NotScanning;
            } catch (const jboe::CheckTransfer&) {
                throw; // errors wait in the card's queue: the frame reads them
            } catch (const jboe::BadTransfer& e) {
                if (!refusedByCard(e)) throw; // a card that cannot say
            }
            return 0;
        }));
    });
    return answer;
}

void ImpSwitchScan::raiseWhatNoCardSaid(const ScanModules& cards, const ScanAnswers& answers) {
    // Within the bound, as on the link's own road, only a card's refusal counts as a card that
    // cannot say; a link that failed (a host gone) or an instrument error fails the poll, naming
    // the card, as any other request to it would.
    for (const CardAnswer& answer : answers.cards) {
        if (answer.answer != ScanAnswer::CannotSay) continue;
        const ModuleEntry& module = cards.modules[answer.position];
        if (!answer.failure) {
            if (!refusedByCard(answer.code)) cards.checkOn(module, answer.code);
            continue;
        }
        cards.onCard(module, [&] {
            try {
                std::rethrow_exception(answer.failure);
            } catch (const jboe::CheckTransfer&) {
                throw;
            } catch (const jboe::BadTransfer& e) {
                if (!refusedByCard(e)) throw;
            }
        });
    }
}

void ImpSwitchScan::followCardsAgain() {
    // The scan may have ended where no call of this session stopped it (another session's abort, a
    // wait that such an abort ended): the paths follow what the cards hold, as after an abort.
    ImpSwitch& driver = switchOf(core);
    if (!driver.options.Simulate) {
        if (takenOver)
            driver.ReadCoilStates();
        else
            takeOverFromCards(pathsBeforeScan);
    }
    takenOver = false;
    scanEnded = false;
}

void ImpSwitchScan::clearScanEntries() {
    for (ScanEntry& entry : scanEntries)
        entry.release();
    scanEntries.clear();
    pathsBeforeScan.clear();
}

std::vector<ScanEntry> ImpSwitchScan::parse(const std::string& text) {
    const ImpSwitchState& model = *switchOf(core).switchState;
    return parseScanList(
        text, [&](const std::string& name) { return model.FindChannel(name); }, core->errorManager());
}

std::int32_t readScanClearReply(TarloClient* client, int node) {
    std::int32_t status = 0;
    const int received = tarloReceiveReply(client, &node, ~kScanClear, "%4", &status);
    if (received < 0) return received;
    if (received == 0 || received == 1) return status;
    return TARLO_ARGUMENT_MISMATCH;
}

std::int32_t clearTarloScan(TarloClient* client, int node) {
    const int sent = tarloSendCommand(client, node, kScanClear, "");
    if (sent < 0) return sent;
    if (sent != 0) return TARLO_ARGUMENT_MISMATCH;
    return readScanClearReply(client, node);
}
