#include "link/device/ResourceString.h"

#include <boost/algorithm/string.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace {

constexpr const char* kInvalidResource = "Invalid resource string (LAN device name)";

// The leading decimal integer of a text as the standard conversion reads it (blanks, an optional
// sign, digits; the rest ignored), or ResourceStringError when there are no digits or the value
// leaves the 32-bit range.
std::int32_t leadingInt32(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) throw ResourceStringError(kInvalidResource);
    }
    if (i == firstDigit) throw ResourceStringError(kInvalidResource);
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) throw ResourceStringError(kInvalidResource);
    return static_cast<std::int32_t>(value);
}

// Whether a piece of a resource name is a bare card number ("2", "3::INSTR"): what follows a comma
// in "h::inst2,3::INSTR", where the comma continues the card list of the "::inst" part before it.
// No host is written as a bare number.
bool isCardNumber(std::string piece) {
    if (boost::iends_with(piece, "::instr")) piece.resize(piece.size() - 7);
    return !piece.empty() && std::all_of(piece.begin(), piece.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The resource strings of a name separated by commas; a card number stays with the "::inst" part
// whose list it continues, so that the connect sequence refuses that list rather than ask a host
// named by the number (0.0.0.2 for "2").
std::deque<std::string> splitAtCommas(const std::string& text) {
    std::deque<std::string> pieces;
    std::deque<std::string> split;
    boost::split(split, text, [](char c) { return c == ','; });
    for (std::string& piece : split) {
        if (!pieces.empty() && isCardNumber(piece) && boost::icontains(pieces.back(), "::inst"))
            pieces.back() += "," + piece;
        else
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

void eraseFirst(std::string& s, const std::string& what) {
    const auto at = s.find(what);
    if (at != std::string::npos) s.erase(at, what.size());
}

} // namespace

std::deque<std::string> splitResourceList(const std::string& name) {
    std::string text;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;

    std::deque<std::string> pieces;
    if (text.find('|') != std::string::npos)
        boost::split(pieces, text, [](char c) { return c == '|'; });
    else if (text.find(',') != std::string::npos && !boost::icontains(text, "::slot"))
        return splitAtCommas(text);
    else
        pieces.push_back(text);
    return pieces;
}

void normalizeResourceHost(std::string& s) {
    boost::to_lower(s);
    // Only a leading "tcpip" is the board prefix; a host name may well contain those letters.
    if (s.starts_with("tcpip")) {
        s.erase(0, 5);
        const auto sep = s.find("::");
        if (sep != std::string::npos) {
            s.erase(0, sep + 2);
        } else {
            // No "::" after the board: drop the board digits and keep what follows as the host.
            std::size_t digits = 0;
            while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits])))
                ++digits;
            s.erase(0, digits);
        }
    }
    eraseFirst(s, "::instr");
    const auto inst = s.find("::inst");
    if (inst != std::string::npos && leadingInt32(s.substr(inst + 6)) == 0) s.erase(inst);
}

bool listsSeveralInstruments(const std::string& slotText) {
    return !boost::istarts_with(slotText, "slot") && slotText.find(',') != std::string::npos;
}

void splitResourceSlots(std::string& s, std::string& slotText) {
    if (const auto inst = s.find("::inst"); inst != std::string::npos) {
        slotText = s.substr(inst + 6);
        s.erase(inst);
    } else if (const auto slot = s.find("::slot"); slot != std::string::npos) {
        slotText = s.substr(slot + 2);
        s.erase(slot);
    } else {
        slotText.clear();
    }
}

void escapePercent(std::string& s) {
    boost::replace_all(s, "%", "%25");
}
