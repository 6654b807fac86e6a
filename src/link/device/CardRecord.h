#pragma once
// What the driver knows of one connected card besides its base path.
#include <cstdint>
#include <string>

struct CardRecord {
    std::string path;            // the card base path
    std::int32_t slotNumber = 0; // mainframe number * 100 + slot: the prefix of the card's channel names
    std::int32_t cardIndex = 0;  // position in the device link's card base paths, from 0
    std::int32_t mainframe = 0;
    std::int32_t slot = 0;
};
