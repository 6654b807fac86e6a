#include <algorithm>

#include "switch/coils/CoilTransfer.h"
#include "switch/coils/SwitchModelAccess.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchParallelIOs.h"

void ImpSwitch::ReadCoilStates() {
    // Into the commanded image itself, whether or not a scan was started: what the cards hold is
    // what the driver takes over.
    CoilContext context = coilContextOf(this);
    context.scanMayRun = false;
    CoilTransfer(context, nullptr).read();
}

void ImpSwitch::WriteCoilStates() {
    // No card takes the words of a simulated session: the transfer is not even set up.
    if (options.Simulate) return;
    writeCoils(coilContextOf(this));
}

void ImpSwitch::WriteCoilStatesNamingCards(CardTurns* turns) {
    if (options.Simulate) return;
    CoilContext context = coilContextOf(this);
    context.turns = turns;
    writeCoils(context);
}

void ImpSwitch::writeCoils(const CoilContext& context) {
    if (!relayController || !relayController->VerifyRelayState) {
        CoilTransfer(context, nullptr).write();
        return;
    }
    VerifyOutputSelector& selector = verifyOutputOf(this);
    // A port the collection does not hold cannot be driven; the mismatch is raised even so.
    const std::size_t ports =
        parallelIOCollection ? std::min(switchState->parallelIOs.size(), parallelIOCollection->items.size())
                             : 0;
    VerificationOutput verification{selector, ports, [this] { parallelIOCollection->SetVerifyErrorOutput(); },
                                    [this, &selector] {
                                        parallelIOCollection->items
                                            .at(static_cast<std::size_t>(selector.portIndex))
                                            ->WriteMaskedOutput(selector.errorClearValue, selector.errorMask);
                                    }};
    CoilTransfer(context, &verification).write();
}

std::int32_t ImpSwitch::GetRelayBits(std::int32_t moduleIndex, const std::vector<std::int32_t>& bits) {
    return CoilTransfer(coilContextOf(this), nullptr).relayBits(moduleIndex, bits);
}
