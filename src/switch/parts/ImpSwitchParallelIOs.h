#pragma once
// The parallel I/O collection: one item per port record of the switch model.
#include "switch/parts/ImpSwitchParallelIO.h"
#include "switch/parts/ItemCollection.h"
#include "switch/parts/LibSwitchParallelIOs.h"

class ImpSwitchParallelIOs : public ItemCollection<LibSwitchParallelIOs, ImpSwitchParallelIO> {
public:
    explicit ImpSwitchParallelIOs(ImpZeltoInherent* core);

    // Drives the verification port's error value; the caller has checked that the port exists.
    void SetVerifyErrorOutput();
};
