// The switch's start-up on the connected cards and its shut-down.
#include <cstdint>

#include "core/frame/CardFailure.h"
#include "link/device/ClientManager.h"
#include "link/errors/CommonErrorCodes.h"
#include "link/http/TransferExceptions.h"
#include "link/tarlo/TarloMessage.h"
#include "platform/ThreadCancellation.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchPath.h"
#include "switch/driver/ImpSwitchUtility.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/parts/ImpSwitchParallelIOs.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/parts/ImpSwitchSelfTest.h"

namespace {

constexpr std::uint32_t kRelease = 0x7FFF0002;
constexpr ErrorCode kInstrumentError = commonCode::kInstrumentError;

// Shuts the devices down on every way out of a start-up that did not finish, so that no half-built
// model survives into the next Initialize.
class CloseUnlessStarted {
public:
    explicit CloseUnlessStarted(ImpSwitch& driver) : driver_(driver) {}
    ~CloseUnlessStarted() {
        if (!started_) driver_.CloseDevice();
    }
    void started() { started_ = true; }

private:
    ImpSwitch& driver_;
    bool started_ = false;
};

} // namespace

void ImpSwitch::InitializeDevice(bool reset) {
    CloseUnlessStarted guard(*this);
    // A card announced errors in its queue: the first one is what the start-up failed with, after
    // the name of the card that announced them when a step named it.
    const auto raiseQueuedError = [this](const std::string& named) {
        std::int32_t code = 0;
        std::string text;
        utility().ErrorQueryWorker(code, text);
        // Code 0 reads as success to every caller; the card's announcement is an instrument error.
        if (code == 0) {
            code = kInstrumentError;
            text = errorManager().formatMessage(kInstrumentError);
        }
        throw InternalException(code, named + text);
    };
    try {
        startDevice(reset);
    } catch (const jboe::CheckTransfer&) {
        raiseQueuedError({});
    } catch (const CardFailure& e) {
        try {
            std::rethrow_exception(e.failure);
        } catch (const jboe::CheckTransfer&) {
            raiseQueuedError(cardNamed(e.slot));
        } catch (...) {
        }
        throw;
    }
    guard.started();
}

void ImpSwitch::startDevice(bool reset) {
    switchState->LoadModules();
    LoadModuleDefinitions();
    debugGroup = clientManager->createAddressGroup("debug/");
    if (reset) {
        utility().DoReset();
    } else {
        ReadCoilStates();
        scan().adoptCards();
    }
    createPartGroups();
    createItems();
}

void ImpSwitch::createPartGroups() {
    ClientManager& link = *clientManager;
    path().pathGroup = link.createAddressGroup("switch/");
    relayController->relayGroup = link.createAddressGroup("switch/");
    instrumentSpecific().baseGroup = link.createAddressGroup("");
    scan().scanGroup = link.createAddressGroup("switch/scan/");
    instrumentSpecific().fpOpen->fpOpenGroup = link.createAddressGroup("switch/fp_open/");
    selfTest->selfTestGroup =
        link.createAddressGroupFor(link.getAddressGroup(link.commonGroup), "self_test/");
}

void ImpSwitch::createItems() {
    for (const AttenuatorEntry& entry : switchState->attenuators)
        attenuatorCollection->items.append(std::make_unique<ImpSwitchAttenuator>(this, entry));
    channels().Build();
    for (const ParallelIOEntry& entry : switchState->parallelIOs)
        parallelIOCollection->items.append(std::make_unique<ImpSwitchParallelIO>(this, entry));
}

void ImpSwitch::CloseDevice() {
    try {
        releaseTarloModules();
        if (clientManager) clientManager->closeTarloClient();
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        // The model is emptied whatever the cards made of their release.
    }
    emptyModel();
}

void ImpSwitch::releaseTarloModules() {
    if (!clientManager) return;
    for (const ModuleEntry& module : switchState->modules) {
        if (module.transport != kTransportTarlo) continue;
        TarloClient* client = clientManager->getTarloClient();
        if (client == nullptr) return;
        int node = module.tarloNode;
        std::int32_t status = 0;
        tarloSendCommand(client, node, kRelease, "");
        tarloReceiveReply(client, &node, ~kRelease, "%4", &status);
    }
}

void ImpSwitch::emptyModel() {
    ImpSwitchState& model = *switchState;
    model.attenuators.clear();
    model.channelDefinitions.clear();
    model.images.Clear();
    // Relay names and card identities of an earlier session must not reach the cards of the next.
    model.images.relayCoils.clear();
    model.images.relayComplementCoils.clear();
    model.manufacturerBySlot.clear();
    model.modelBySlot.clear();
    model.parallelIOs.clear();
    model.modules.clear();
    if (model.topology) model.topology->Clear();
    model.verifyOutput.state = 0;
    model.verifyOutput.portIndex = -1;
    // Parsed scan steps point into the routing model just emptied.
    if (parts_) {
        scan().clearScanEntries();
        scan().cardScans.reset(0);
    }

    if (attenuatorCollection) attenuatorCollection->items.clear();
    if (Channels) static_cast<ImpSwitchChannels*>(Channels)->items.clear();
    if (parallelIOCollection) parallelIOCollection->items.clear();
}
