/*
 * Reads slot texts into card names. slotListItems splits the text and completes shortened items,
 * cardNameOf turns one item into a name or none, and the other card functions build on these two:
 * cardNameOfSlotItem raises where there is no name, while cardNamesOf leaves the item out.
 */
#include "link/device/SlotText.h"

#include <cctype>
#include <charconv>
#include <set>

#include "link/device/LinkErrors.h"
#include "link/device/PathHelpers.h"
#include "link/errors/CommonErrorCodes.h"

bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::deque<std::string> slotListItems(const std::string& slotText) {
    std::deque<std::string> items = splitAtChar(slotText, ',');
    // front() exists even for an empty text, because splitAtChar returns at least one piece.
    if (!holds(items.front(), "slot")) return items;
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::string& item = items[i];
        if (!item.empty() && !holds(item, "slot") && !holds(item, "inst")) item = "slot" + item;
    }
    return items;
}

std::int32_t leadingNumber(std::string_view text) {
    // from_chars would accept a minus sign, so the first character has to be a digit.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return 0;
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

std::string allDigits(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits;
}

std::string cardNameOfSlotItem(const std::string& item, const ErrorManager* errors) {
    std::optional<std::string> name = cardNameOf(item);
    // This call does not return, so the dereference below is reached only with a name present.
    if (!name) raiseLinkError(commonCode::kUnknownResource, {}, errors);
    return std::move(*name);
}

std::vector<std::string> cardNamesOf(const std::string& slotText) {
    std::vector<std::string> names;
    for (const std::string& item : slotListItems(slotText))
        if (std::optional<std::string> name = cardNameOf(item)) names.push_back(std::move(*name));
    return names;
}

bool namesACardTwice(const std::string& slotText) {
    const std::vector<std::string> names = cardNamesOf(slotText);
    // Names are compared after conversion, so "305,slot3_5" gives slot3_5 twice: one name in the
    // set against two in the list.
    return std::set<std::string>(names.begin(), names.end()).size() != names.size();
}

std::optional<std::string> cardNameOf(const std::string& item) {
    if (holds(item, "slot") || holds(item, "inst")) return item;
    // Read as the standard conversion does: leading white space and a sign, text after the digits
    // ignored; but no digits or a number beyond 32 bits names no card.
    std::size_t at = 0;
    while (at < item.size() && std::isspace(static_cast<unsigned char>(item[at])))
        ++at;
    // from_chars takes no plus sign, so it is stepped over, but only before a digit; otherwise
    // "+-5" would be read as -5.
    if (at + 1 < item.size() && item[at] == '+' && std::isdigit(static_cast<unsigned char>(item[at + 1])))
        ++at;
    std::int32_t number = 0;
    const auto result = std::from_chars(item.data() + at, item.data() + item.size(), number);
    if (result.ec != std::errc()) return std::nullopt;
    // For 305, 305 / 100 is 3 and 305 % 100 is 5, giving "slot3_5".
    return "slot" + std::to_string(number / 100) + "_" + std::to_string(number % 100);
}
