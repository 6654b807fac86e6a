/*
 * Gives the port collection its call-line names and turns a verify error into one masked write on
 * the selected port.
 */
#include "switch/parts/ImpSwitchParallelIOs.h"

#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr collection::MethodNames kNames{"ImpSwitchParallelIOs::get_Item", "ImpSwitchParallelIOs::get_Name",
                                         "ImpSwitchParallelIOs::get_Count"};

} // namespace

ImpSwitchParallelIOs::ImpSwitchParallelIOs(ImpZeltoInherent* core) : ItemCollection(core, kNames) {}

void ImpSwitchParallelIOs::SetVerifyErrorOutput() {
    const VerifyOutputSelector& selector = switchOf(core).switchState->verifyOutput;
    // portIndex counts from 0, unlike the 1-based index of get_Name: 0 selects the first port.
    items.at(static_cast<std::size_t>(selector.portIndex))
        ->WriteMaskedOutput(selector.errorSetValue, selector.errorMask);
}
