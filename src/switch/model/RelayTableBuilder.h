#pragma once
// A card's relay tables (relay name -> coil, relay name -> complement coil), its mask images (open,
// latching-reset, open-high, read-back available and inverted) and the names of its listed relays.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "switch/model/DcfRecords.h"
#include "switch/routing/CoilStateBits.h"

// The relay maps and images of one card.
struct CardRelayTables {
    std::map<std::string, std::int32_t>& relayCoils;
    std::map<std::string, std::int32_t>& relayComplementCoils;
    CoilStateBits& open;
    CoilStateBits& latchingReset;
    CoilStateBits& openHigh;
    CoilStateBits& readbackAvailable;
    CoilStateBits& readbackInverted;
};

// Appends the slot-qualified names of the card's listed relays to relayNames.
void buildRelayTables(CardRelayTables tables, const std::vector<DcfRelay>& relays,
                      const std::vector<DcfParallelIO>& parallelIOs,
                      const std::vector<DcfAttenuator>& attenuators,
                      const std::map<std::string, DcfAttenuatorDefinition>& attenuatorDefinitions,
                      std::vector<std::string>& relayNames, const std::string& qualifier);
