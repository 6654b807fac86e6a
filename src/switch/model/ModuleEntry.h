#pragma once
// One card of the session as the switch model knows it.
#include <cstdint>
#include <string>

enum ModuleTransport : std::int32_t { kTransportTarlo = 1, kTransportObjectProtocol = 2 };

struct ModuleEntry {
    std::string path;             // the card's base path followed by "switch/"
    std::int32_t moduleIndex = 0; // position in the device link's card list; indexes every per-card vector
    std::int32_t slot = 0;        // mainframe number x 100 + slot; qualifies names ("305!K1")
    std::int32_t transport = kTransportObjectProtocol;
    std::int32_t tarloNode = 0; // node in the Tarlo client; the module index again for the object protocol
};
