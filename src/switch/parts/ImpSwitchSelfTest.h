#pragma once
// The card self-test object of the instrument-specific capability.
#include <cstdint>

class ImpZeltoInherent;

class ImpSwitchSelfTest {
public:
    explicit ImpSwitchSelfTest(ImpZeltoInherent* core) : core(core) {}
    virtual ~ImpSwitchSelfTest() = default;
    // The self-test operations and the Report binding come with the self-test part's own files.

    ImpZeltoInherent* core;
    // "common/self_test/" of every object-protocol card, set at start-up.
    std::int32_t selfTestGroup = -1;
};
