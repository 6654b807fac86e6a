#include "switch/driver/ImpSwitchUtility.h"

#include "core/frame/CardFailure.h"
#include "core/frame/MethodFrame.h"
#include "link/device/ClientManager.h"
#include "switch/driver/CardRound.h"
#include "switch/driver/CardTurns.h"
#include "switch/driver/EmergencyStopTimes.h"
#include "switch/driver/FirstCardFailure.h"
#include "switch/driver/GroupFailure.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"

namespace {

constexpr std::uint32_t kResetCard = 0x7FFF000F;
constexpr ErrorCode kFrontPanelOpen = errorCode(0x80018025);

} // namespace

// The quiescent state: no scan goes on driving relays, and every relay on the cards is open, as the
// driver's copy says. An emergency stop: no card's answer keeps the others from being stopped and
// opened, and a failure is answered only once every card had its turn.
std::int32_t ImpSwitchUtility::Disable() {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchUtility::Disable", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        const EmergencyStopTimes times(EmergencyStopTimes::Clock::now());
        FirstCardFailure failures(*core, kSpec);
        switchOf(core).scan().stopEveryCard(failures, times);
        failures.attempt(nullptr, [&] {
            CardTurns turns(*core->clientManager, times.openImage,
                            switchOf(core).switchState->modules.size());
            openAll(&turns);
        });
        failures.raiseFirst();
    });
}

void ImpSwitchUtility::ApplyDefaults() {
    switchOf(core).switchState->relayLevelMode = false;
}

void ImpSwitchUtility::DoReset() {
    // A scan waiting for its trigger would play the old list over the reset relays.
    switchOf(core).scan().stopScansForReset();
    resetTarloCards();
    resetObjectCards();
    openAll(nullptr);
    ImpSwitchScan& scan = switchOf(core).scan();
    scan.clearScanEntries();
    scan.list.clear();
    scan.delay = 0.0;
    scan.mode = kScanModeNone;
    scan.input = kTriggerInputImmediate;
    scan.advancedOutput = kAdvancedOutputNone;
    scan.triggersToSend = true;
}

void ImpSwitchUtility::resetTarloCards() {
    ImpSwitch& driver = switchOf(core);
    // Every card is asked at once, whatever one of them answers; the last failure is the one
    // raised, naming its card.
    std::vector<const ModuleEntry*> cards;
    for (const ModuleEntry& module : driver.switchState->modules)
        if (module.transport == kTransportTarlo) cards.push_back(&module);
    if (cards.empty()) return;
    const std::vector<CardReply> replies =
        sendToEveryCard(*driver.clientManager, cards, {kResetCard, "reset"}, linkTimeOut());
    KeptCardFailure failure;
    for (std::size_t i = 0; i < cards.size(); ++i)
        failure.keep(cards[i]->slot, replies[i].code);
    failure.raiseIfAny(driver.errorManager());
}

void ImpSwitchUtility::resetObjectCards() {
    ImpSwitch& driver = switchOf(core);
    ClientManager& link = *driver.clientManager;
    if (link.objectCards.empty()) return;
    runOnCardGroup(link, [&] { link.putGroupKeyAll(link.commonGroup, "reset", jboe::Object()); });
    // A card running a definition other than its own would refuse relay states it does not know.
    if (!driver.overrideDcfFiles.empty())
        runOnCardGroup(link, [&] {
            link.putGroupKeyAll(driver.debugGroup, "enforce_relay_state", jboe::Object(false));
        });
}

void ImpSwitchUtility::openAllInMemory() {
    ImpSwitchState& model = *switchOf(core).switchState;
    model.images.commanded = model.images.open;
    // Every card is written, and each failure is this call's, whatever a card refused before.
    model.images.refused.clear();
    // Every word goes to the cards, whatever the driver's copy held before: relays another session
    // closed open too.
    for (CoilStateBits& image : model.images.commanded) {
        image.firstDirty = image.words.empty() ? -1 : 0;
        image.lastDirty = static_cast<std::int32_t>(image.words.size()) - 1;
    }
    model.topology->Reset();
    model.verifyOutput.state = 0;
}

void ImpSwitchUtility::openAll(CardTurns* turns) {
    openAllInMemory();
    // With the front-panel-open signal active the relays stay open anyway, and a card that refused
    // its words keeps their range for the next write; the caller goes on.
    try {
        if (turns)
            switchOf(core).WriteCoilStatesNamingCards(turns);
        else
            switchOf(core).WriteCoilStates();
    } catch (const InternalException& e) {
        if (e.code != kFrontPanelOpen) throw;
    } catch (const CardFailure& e) {
        if (internalCodeOf(e) != kFrontPanelOpen) throw;
    }
}
