#include "driver/object/CoreParts.h"

#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/ImpSwitchSelfTest.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"

namespace driver {

LibSwitchSelfTest& selfTestOf(LibSwitchInstrumentSpecific& specific) {
    return *specific.selfTest;
}

LibSwitchFpOpen& fpOpenOf(LibSwitchInstrumentSpecific& specific) {
    return *specific.fpOpen;
}

} // namespace driver
