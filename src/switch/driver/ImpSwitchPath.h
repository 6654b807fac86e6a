#pragma once
// The path capability. Filled by the path capability's own files; the driver object builds it and
// sets its address group at start-up.
#include <cstdint>

#include "switch/driver/LibSwitchPath.h"

class ImpZeltoInherent;

class ImpSwitchPath : public LibSwitchPath {
public:
    explicit ImpSwitchPath(ImpZeltoInherent* core) : core(core) {}

    ImpZeltoInherent* core;
    // "switch/" of every card, set at start-up.
    std::int32_t pathGroup = -1;
};
