// Slot lists of a simulated session named only by its resource strings: sim::slot1_3 gives 103,
// sim::slot3,4 gives 3,4, sim::inst2 gives 2.
#include <algorithm>

#include "link/device/ClientManager.h"
#include "link/device/DeviceLinkCore.h"
#include "link/device/SlotText.h"

namespace {

// Every <mainframe>_<slot> pair of a list becomes mainframe * 100 + slot; an item without a pair
// keeps its digits.
std::string pairSlotText(const std::string& part) {
    std::string text;
    for (const std::string& item : slotListItems(part)) {
        const std::size_t at = item.find("slot");
        const std::string body = at == std::string::npos ? item : item.substr(at + 4);
        const std::size_t underscore = body.find('_');
        std::string number;
        if (underscore == std::string::npos) {
            number = allDigits(body);
        } else {
            const std::int64_t mainframe = leadingNumber(std::string_view(body).substr(0, underscore));
            number = std::to_string(leadingNumber(std::string_view(body).substr(underscore + 1)) +
                                    mainframe * 100);
        }
        if (number.empty()) continue;
        if (!text.empty()) text += ',';
        text += number;
    }
    return text;
}

std::string slotTextOf(const std::string& part) {
    if (holds(part, "_")) return pairSlotText(part);
    const std::size_t at = part.find("slot");
    return at == std::string::npos ? allDigits(part) : part.substr(at + 4);
}

} // namespace

void ClientManager::deriveSlotLists(const std::deque<std::string>& resourceStrings) {
    PathList hostOrder;
    std::map<std::string, std::string> slotTexts;
    for (const std::string& resource : resourceStrings) {
        const std::size_t separator = resource.rfind("::");
        if (separator == std::string::npos) continue;
        const std::size_t bracket = resource.find(']');
        // The "::" of a bracketed IPv6 literal is not a separator.
        if (bracket != std::string::npos && bracket > separator) continue;
        const std::string host = resource.substr(0, separator);
        if (slotTexts.count(host) == 0) hostOrder.push_back(host);
        std::string& text = slotTexts[host];
        const std::string slotText = slotTextOf(resource.substr(separator + 2));
        if (slotText.empty()) continue;
        if (!text.empty()) text += ',';
        text += slotText;
    }
    if (core == nullptr) return;
    for (const std::string& host : hostOrder)
        if (!slotTexts[host].empty()) core->deviceLinkSlotLists().push_back(slotTexts[host]);
}
