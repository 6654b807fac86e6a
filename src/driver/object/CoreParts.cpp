/*
 * Hands out references to four sub-parts by dereferencing the pointers that the specific part
 * holds. No pointer is tested for null, so each must be set before its function is called.
 */
#include "driver/object/CoreParts.h"

#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/ImpSwitchParallelIOs.h"
#include "switch/parts/ImpSwitchSelfTest.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"

namespace driver {

LibSwitchSelfTest& selfTestOf(LibSwitchInstrumentSpecific& specific) {
    return *specific.selfTest;
}
LibSwitchFpOpen& fpOpenOf(LibSwitchInstrumentSpecific& specific) {
    return *specific.fpOpen;
}
LibSwitchParallelIOs& parallelIOsOf(LibSwitchInstrumentSpecific& specific) {
    return *specific.parallelIOCollection;
}
LibSwitchAttenuators& attenuatorsOf(LibSwitchInstrumentSpecific& specific) {
    return *specific.attenuatorCollection;
}

} // namespace driver
