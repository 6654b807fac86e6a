#include "driver/module/DriverObjectMap.h"

#include "driver/object/RepCapObjects.h"
#include "driver/object/ZeltoSwitch.h"

namespace driver {

std::vector<framework::ObjectMapEntry> driverObjectMap() {
    // The repeated-capability objects exist only as parts of a driver object: registered under
    // their class ids, but no factory makes one on its own.
    return {{CLSID_ZeltoSwitch, "ZeltoSwitch", &ComCreator<ZeltoSwitch>, true},
            {CLSID_ZeltoSwitchChannel, "ZeltoSwitchChannel", nullptr, false},
            {CLSID_ZeltoSwitchParallelIO, "ZeltoSwitchParallelIO", nullptr, false},
            {CLSID_ZeltoSwitchAttenuator, "ZeltoSwitchAttenuator", nullptr, false}};
}

} // namespace driver
