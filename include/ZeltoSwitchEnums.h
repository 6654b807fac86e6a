#pragma once
// The enumerations of the driver core's own answers that travel through the COM interfaces
// (include/ZeltoSwitchInterfaces.h): the path capabilities of CanConnect and the relay states, with
// the type library's values. The switch layer answers with them too.
#include "ZeltoCom/RequiresCxx20.h"

#include <cstdint>

// The answers of CanConnect: the class-compliant path capabilities of the type library.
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

// The relay states the driver reports, as the type library numbers them.
enum ZeltoSwitchRelayStateEnum : std::int32_t {
    ZeltoSwitchRelayStateOpen = 600, // in the type library, never reported: the driver knows coils only
    ZeltoSwitchRelayStateClosed = 601,
    ZeltoSwitchRelayStateCommandedOpen = 602,   // the coil is not energised in the commanded image
    ZeltoSwitchRelayStateCommandedClosed = 603, // the coil is energised
    ZeltoSwitchRelayStateIndeterminate = 1004, // coil and complement agree, or the coil lies beyond the image
};
