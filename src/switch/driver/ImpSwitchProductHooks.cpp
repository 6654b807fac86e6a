// The switch's card classes, class messages and DriverSetup keys.
#include "core/options/OptionValues.h"
#include "switch/driver/ImpSwitch.h"

std::deque<std::string> ImpSwitch::GetDriverClassNames() {
    return {"switch", std::to_string(1)};
}

// Filled by the product hooks' own files: the switch class's message texts.
void ImpSwitch::RegisterClassErrorMessages() {}

// Filled by the product hooks' own files: the switch's DriverSetup keys. Until then every key the
// core does not know is refused.
void ImpSwitch::ParseDriverSetupOption(const std::string& key, const std::string&) {
    options::raiseBadName(errorManager(), key);
}

// Filled by the product hooks' own files.
void ImpSwitch::ParseOverrideDcf(const std::string& value) {
    options::raiseBadValue(errorManager(), value);
}
