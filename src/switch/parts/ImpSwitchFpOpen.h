#pragma once
// The front-panel-open object of the instrument-specific capability.
#include <cstdint>

class ImpZeltoInherent;

class ImpSwitchFpOpen {
public:
    explicit ImpSwitchFpOpen(ImpZeltoInherent* core) : core(core) {}
    virtual ~ImpSwitchFpOpen() = default;
    // The Enabled, Detection, CurrentStatus and LatchedStatus properties come with the
    // front-panel-open part's own files.

    ImpZeltoInherent* core;
    // "switch/fp_open/" of every card, set at start-up.
    std::int32_t fpOpenGroup = -1;
};
