#include "switch/parts/ImpSwitchParallelIOs.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

void ImpSwitchParallelIOs::SetVerifyErrorOutput() {
    const VerifyOutputSelector& selector = switchOf(core).switchState->verifyOutput;
    items.at(static_cast<std::size_t>(selector.portIndex))
        ->WriteMaskedOutput(selector.errorSetValue, selector.errorMask);
}
