#pragma once
// The self-test and front-panel-open parts of the core as their interfaces. Kept apart because the
// core's headers of those parts declare enumerations the COM declarations also name.
class LibSwitchInstrumentSpecific;
class LibSwitchSelfTest;
class LibSwitchFpOpen;

namespace driver {
LibSwitchSelfTest& selfTestOf(LibSwitchInstrumentSpecific& specific);
LibSwitchFpOpen& fpOpenOf(LibSwitchInstrumentSpecific& specific);
} // namespace driver
