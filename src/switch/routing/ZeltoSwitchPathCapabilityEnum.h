#pragma once
// The answers of CanConnect: the class-compliant path capabilities of the type library.
#include <cstdint>

enum ZeltoSwitchPathCapabilityEnum : std::int32_t {
    ZeltoSwitchPathAvailable = 100,
    ZeltoSwitchPathExists = 101,
    ZeltoSwitchPathUnsupported = 102,
    ZeltoSwitchPathRsrcInUse = 103,
    ZeltoSwitchPathSourceConflict = 104,
    ZeltoSwitchPathChannelNotAvailable = 105,
    ZeltoSwitchPathChannel1Unknown = 106,
    ZeltoSwitchPathChannel2Unknown = 107,
    ZeltoSwitchPathCannotConnectToItself = 108,
    ZeltoSwitchPathWireModeMismatch = 109,
};
