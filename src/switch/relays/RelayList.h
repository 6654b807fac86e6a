#pragma once
// Relay lists as users write them: names separated by ',', each optionally qualified with the
// card's slot number and '!' ("305!K1"); only the first blank-delimited word of an item counts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "switch/coils/CoilContext.h"

struct RelayCoilRef {
    std::int32_t module = -1;
    std::int32_t coil = -1;
    std::int32_t complement = -1; // -1: the relay has no complementary coil
};

struct RelayList {
    std::vector<RelayCoilRef> relays; // in list order
    // Per module index, the lowest and the highest coil bit (coil or complement) the list uses.
    std::map<std::int32_t, std::int32_t> lowest;
    std::map<std::int32_t, std::int32_t> highest;
};

// An empty text and one final ',' add nothing. Raises 0x80044417 for the first item that names no
// relay of the model.
RelayList parseRelayList(const std::string& list, const CoilContext& context);
