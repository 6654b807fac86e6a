#pragma once
// The product's parallel I/O collection.
#include "switch/parts/LibSwitchCollection.h"
#include "switch/parts/LibSwitchParallelIO.h"

class LibSwitchParallelIOs : public LibSwitchCollection<LibSwitchParallelIO> {};
