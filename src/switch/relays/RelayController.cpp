/*
 * Forwards the relay calls of the driver's interface to a RelayOperations object built afresh for
 * each call from the driver core. No relay state is kept here between calls; the coil context
 * supplies it.
 */
#include "switch/driver/RelayController.h"

#include "switch/coils/CoilTransfer.h"
#include "switch/coils/SwitchModelAccess.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/relays/RelayOperations.h"

namespace {

RelayOperations operationsOf(ImpZeltoInherent* core) {
    ImpSwitch& driver = switchOf(core);
    const CoilContext context = coilContextOf(core);
    // The reader holds its own copy of the context because it outlives this function's local one.
    // Writes go through the driver, while reads go straight to a CoilTransfer limited to the
    // modules asked for.
    return RelayOperations(
        context, [&driver] { driver.WriteCoilStates(); },
        [context](const std::set<std::int32_t>& modules) { CoilTransfer(context, nullptr).read(&modules); });
}

} // namespace

void RelayController::SetRelays(const std::string& relayList, bool close) {
    operationsOf(core).SetRelays(relayList, close);
}

std::vector<std::int32_t> RelayController::GetRelayStates(const std::string& relayList) {
    return operationsOf(core).GetRelayStates(relayList);
}

std::int32_t RelayController::GetRelayState(const std::string& relayName) {
    return operationsOf(core).GetRelayState(relayName);
}

std::vector<std::int32_t> RelayController::GetOdometers(const std::string& relayList) {
    return operationsOf(core).GetOdometers(relayList);
}

void RelayController::SetOdometers(const std::string& relayList, const std::vector<std::int32_t>& values) {
    operationsOf(core).SetOdometers(relayList, values);
}

void RelayController::LoadState(std::int32_t id) {
    operationsOf(core).LoadState(id);
}
