/*
 * Tells whether a list of resource parts would reach one card twice. The parts are compared pair
 * by pair, and two clash when their endpoints match and their slot texts share a card name.
 */
#include "link/device/CardsReachedTwice.h"

#include <set>

#include "link/device/NetworkHelpers.h"
#include "link/device/SlotText.h"

namespace {

bool reachOneCard(const ResourcePart& a, const ResourcePart& b) {
    if (endpointOfAddress(a.address) != endpointOfAddress(b.address)) return false;
    // An empty slot text clashes with whatever else is on the same endpoint, even another empty
    // one.
    if (a.slotText.empty() || b.slotText.empty()) return true;
    const std::vector<std::string> earlier = cardNamesOf(a.slotText);
    const std::set<std::string> names(earlier.begin(), earlier.end());
    for (const std::string& name : cardNamesOf(b.slotText))
        if (names.count(name) != 0) return true;
    return false;
}

} // namespace

bool reachesACardTwice(const std::vector<ResourcePart>& parts) {
    for (std::size_t later = 1; later < parts.size(); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (reachOneCard(parts[earlier], parts[later])) return true;
    return false;
}
