#pragma once
// The relay states the driver reports, as the type library numbers them.
#include <cstdint>

enum ZeltoSwitchRelayStateEnum : std::int32_t {
    ZeltoSwitchRelayStateOpen = 600, // in the type library, never reported: the driver knows coils only
    ZeltoSwitchRelayStateClosed = 601,
    ZeltoSwitchRelayStateCommandedOpen = 602,   // the coil is not energised in the commanded image
    ZeltoSwitchRelayStateCommandedClosed = 603, // the coil is energised
    ZeltoSwitchRelayStateIndeterminate = 1004, // coil and complement agree, or the coil lies beyond the image
};
