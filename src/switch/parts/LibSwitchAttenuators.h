#pragma once
// The product's attenuator collection.
#include "switch/parts/LibSwitchAttenuator.h"
#include "switch/parts/LibSwitchCollection.h"

class LibSwitchAttenuators : public LibSwitchCollection<LibSwitchAttenuator> {};
