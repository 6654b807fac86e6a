#include "link/device/CardsReachedTwice.h"

#include <set>
#include <string_view>

#include "link/device/SlotText.h"

namespace {

// The address with HTTP's own port dropped, so that "h" and "h:80" compare equal.
std::string endpointOf(const std::string& address) {
    constexpr std::string_view kHttpPort = ":80";
    if (address.size() > kHttpPort.size() &&
        address.compare(address.size() - kHttpPort.size(), kHttpPort.size(), kHttpPort) == 0)
        return address.substr(0, address.size() - kHttpPort.size());
    return address;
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
