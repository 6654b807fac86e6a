// The switch's card classes, class messages and DriverSetup keys.
#include "switch/driver/ImpSwitch.h"
#include "switch/hooks/SwitchClassMessages.h"
#include "switch/hooks/SwitchDriverSetup.h"

std::deque<std::string> ImpSwitch::GetDriverClassNames() {
    // The class name of object-protocol listings and DDS devices, and the Tarlo module class id.
    return {"switch", std::to_string(1)};
}

void ImpSwitch::RegisterClassErrorMessages() {
    registerSwitchClassMessages(errorManager());
}

void ImpSwitch::ParseDriverSetupOption(const std::string& key, const std::string& value) {
    parseSwitchDriverSetupOption(errorManager(), {state.relayLevelMode, disableInUseCheck, overrideDcfFiles},
                                 key, value);
}

void ImpSwitch::ParseOverrideDcf(const std::string& value) {
    parseOverrideDcf(errorManager(), overrideDcfFiles, value);
}
