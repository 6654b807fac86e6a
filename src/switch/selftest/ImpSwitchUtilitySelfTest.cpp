// The switch's instrument self-test: every module of the switch model, in module-list order.
#include "core/frame/MethodFrame.h"
#include "core/selftest/InstrumentSelfTest.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchUtility.h"
#include "switch/model/ImpSwitchState.h"

// Builds one SelfTestCard per module, with its slot, whether it is a Tarlo card, its node and its
// path, and hands them to InstrumentSelfTest, which fills the result and message. The guards
// require a connection and no running scan.
std::int32_t ImpSwitchUtility::SelfTest(std::int32_t& testResult, std::string& testMessage) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchUtility::SelfTest",
                                             frame::kConnected | frame::kNotScanning};
    return frame::run(*core, kSpec, {}, [&] {
        std::vector<SelfTestCard> cards;
        for (const ModuleEntry& module : switchOf(core).switchState->modules)
            cards.push_back(
                {module.slot, module.transport == kTransportTarlo, module.tarloNode, module.path});
        InstrumentSelfTest(*core, selfTestTiming).run(cards, testResult, testMessage);
    });
}
