#pragma once
// The class-compliant channel collection.
#include "switch/parts/LibSwitchChannel.h"
#include "switch/parts/LibSwitchCollection.h"

class LibSwitchChannels : public LibSwitchCollection<LibSwitchChannel> {};
