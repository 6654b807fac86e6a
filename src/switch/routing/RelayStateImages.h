#pragma once
// The switch model's relay tables and coil images, one element per module index.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "switch/routing/CoilStateBits.h"

struct RelayStateImages {
    // Replaces the commanded image with a working copy that the model accepted.
    void StoreCommanded(std::vector<CoilStateBits> image) { commanded = std::move(image); }
    // Empties the images and the relay names; the relay maps survive a close.
    void Clear();

    // Per card: relay name (without slot qualifier) -> the coil that closes it / its complement coil.
    std::vector<std::map<std::string, std::int32_t>> relayCoils;
    std::vector<std::map<std::string, std::int32_t>> relayComplementCoils;

    std::vector<CoilStateBits> commanded;         // what each card should hold; sent by the coil transfer
    std::vector<CoilStateBits> open;              // every throw open; copied over commanded by reset
    std::vector<CoilStateBits> latchingReset;     // latching-reset windings, cleared after each transfer
    std::vector<CoilStateBits> openHigh;          // coils that are 1 while their throw is open
    std::vector<CoilStateBits> readbackAvailable; // coils the card can read back
    std::vector<CoilStateBits> readbackInverted;  // coils whose read-back value is inverted
    // The cards' coils as last read while a scan may run; the commanded image keeps the scan's end.
    std::vector<CoilStateBits> readDuringScan;

    // Per module index, the words its card last refused (or gave no answer to), while they are still
    // what the image holds: a later write sends them again, but a card that refuses them once more
    // fails only a call that changed them, not every later call beside it.
    std::map<std::int32_t, std::vector<std::uint32_t>> refused;

    // Slot-qualified relay names of all cards, in load order.
    std::vector<std::string> relayNames;
};
