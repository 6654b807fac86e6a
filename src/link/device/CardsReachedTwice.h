#pragma once
// Whether the parts of one resource name reach one card twice. Opened twice, a card would stand in
// the session as two modules that share one coil image on the card, and a write meant for one of
// them could be lost or undo the other's.
#include <string>
#include <vector>

// One part of a resource name as the connect sequence reads it: the address its host resolved to
// (with the port, if one was given) and the slot text it names ("" stands for every card of the
// host).
struct ResourcePart {
    std::string address;
    std::string slotText;
};

// Whether two of the parts reach one card: they name one host and port (no port is HTTP's own, 80)
// and either names the whole host or both name one card.
bool reachesACardTwice(const std::vector<ResourcePart>& parts);
