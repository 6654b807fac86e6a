#pragma once
// The parts of the core's instrument-specific part as their interfaces. Kept apart because the
// core's headers of those parts declare enumerations the COM declarations also name.
class LibSwitchInstrumentSpecific;
class LibSwitchSelfTest;
class LibSwitchFpOpen;
class LibSwitchParallelIOs;
class LibSwitchAttenuators;

namespace driver {
LibSwitchSelfTest& selfTestOf(LibSwitchInstrumentSpecific& specific);
LibSwitchFpOpen& fpOpenOf(LibSwitchInstrumentSpecific& specific);
LibSwitchParallelIOs& parallelIOsOf(LibSwitchInstrumentSpecific& specific);
LibSwitchAttenuators& attenuatorsOf(LibSwitchInstrumentSpecific& specific);
} // namespace driver
