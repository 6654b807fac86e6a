#include "switch/hooks/SwitchDriverSetup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "core/options/OptionValues.h"

namespace {

// The number a slot text starts with, read as the standard string-to-integer conversion does: an
// optional sign and digits; whatever follows the digits is ignored. None without digits or beyond
// the 32-bit range.
std::optional<std::int32_t> leadingInt32(std::string_view text) {
    const std::size_t sign = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (text.size() <= sign || !std::isdigit(static_cast<unsigned char>(text[sign]))) return std::nullopt;
    // from_chars takes a "-" but no "+".
    if (text.front() == '+') text.remove_prefix(1);
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc()) return std::nullopt;
    return n;
}

std::string withoutWhiteSpace(const std::string& value) {
    std::string copy;
    for (char c : value)
        if (!std::isspace(static_cast<unsigned char>(c))) copy += c;
    return copy;
}

} // namespace

void parseSwitchDriverSetupOption(const ErrorManager& errors, SwitchSetupTargets targets,
                                  const std::string& key, const std::string& value) {
    if (key == "individualrelaymode") {
        targets.relayLevelMode = options::ParseBool(errors, value);
    } else if (key == "enablepathdelay" || key == "pathdelayms") {
        // Accepted for the option strings of existing programs; the driver has no path delay.
    } else if (key == "disableinusecheck") {
        targets.disableInUseCheck = options::ParseBool(errors, value);
    } else if (key == "overridedcf") {
        parseOverrideDcf(errors, targets.overrideDcfFiles, value);
    } else {
        options::raiseBadName(errors, key);
    }
}

void parseOverrideDcf(const ErrorManager& errors, std::map<std::int32_t, std::string>& overrideDcfFiles,
                      const std::string& value) {
    std::string list = withoutWhiteSpace(value);
    const std::size_t open = list.find('(');
    const std::size_t close = list.rfind(')');
    if (open == std::string::npos || close == std::string::npos) options::raiseBadValue(errors, value);
    // Only these two characters go: text outside them stays part of the list.
    list.erase(std::max(open, close), 1);
    list.erase(std::min(open, close), 1);

    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string_view item =
            std::string_view(list).substr(start, comma == std::string::npos ? comma : comma - start);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) options::raiseBadValue(errors, value);
        const std::optional<std::int32_t> slot = leadingInt32(item.substr(0, eq));
        if (!slot) options::raiseBadValue(errors, value);
        overrideDcfFiles[*slot] = std::string(item.substr(eq + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}
