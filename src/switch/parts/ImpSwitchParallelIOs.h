#pragma once
// The parallel I/O collection: one item per port record of the switch model.
#include "switch/parts/ImpSwitchParallelIO.h"
#include "switch/parts/ItemList.h"
#include "switch/parts/LibSwitchParallelIOs.h"

class ImpSwitchParallelIOs : public LibSwitchParallelIOs {
public:
    explicit ImpSwitchParallelIOs(ImpZeltoInherent* core) : core(core) {}

    // Drives the verification port's error value; the caller has checked that the port exists.
    void SetVerifyErrorOutput();

    ImpZeltoInherent* core;
    ItemList<ImpSwitchParallelIO> items;
};
