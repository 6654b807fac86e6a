#include "link/device/CardsReachedTwice.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "link/device/SlotText.h"

namespace {

// The address as the connection reads it: a port is a number, so "h:018081" is "h:18081", and HTTP's
// own port is dropped, so that "h", "h:80" and "h:080" compare equal.
std::string endpointOf(const std::string& address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || address.find(']', colon) != std::string::npos) return address;
    const std::string_view port = std::string_view(address).substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return address;
    const std::size_t firstDigit = std::min(port.find_first_not_of('0'), port.size() - 1);
    const std::string_view number = port.substr(firstDigit);
    if (number == "80") return address.substr(0, colon);
    return address.substr(0, colon + 1) + std::string(number);
}

bool reachOneCard(const ResourcePart& a, const ResourcePart& b) {
    if (endpointOf(a.address) != endpointOf(b.address)) return false;
    if (a.slotText.empty() || b.slotText.empty()) return true;
    const std::vector<std::string> earlier = cardNamesOf(a.slotText);
    const std::set<std::string> names(earlier.begin(), earlier.end());
    for (const std::string& name : cardNamesOf(b.slotText))
        if (names.count(name) != 0) return true;
    return false;
}

} // namespace

std::string partsReachingACardTwice(const std::vector<ResourcePart>& parts) {
    for (std::size_t later = 1; later < parts.size(); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (reachOneCard(parts[earlier], parts[later]))
                return parts[earlier].resource + "|" + parts[later].resource;
    return {};
}
