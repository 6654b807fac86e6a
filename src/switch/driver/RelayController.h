#pragma once
// The relay-level operations shared by the core and the instrument-specific capability. Filled by
// the relay controller's own files; the driver object builds it and sets its group at start-up.
#include <cstdint>

class ImpZeltoInherent;

class RelayController {
public:
    explicit RelayController(ImpZeltoInherent* core) : core(core) {}

    ImpZeltoInherent* core;
    // Read back and compare the coils after every coil write; kept across Close and Initialize.
    bool VerifyRelayState = false;
    // "switch/" of every card, a group of its own, set at start-up.
    std::int32_t relayGroup = -1;
};
