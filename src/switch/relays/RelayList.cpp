#include "switch/relays/RelayList.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>

#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace {

std::string firstWord(const std::string& item) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto begin = std::find_if_not(item.begin(), item.end(), blank);
    return std::string(begin, std::find_if(begin, item.end(), blank));
}

std::int32_t coilOf(const std::vector<std::map<std::string, std::int32_t>>& maps, std::int32_t module,
                    const std::string& name) {
    if (module < 0 || static_cast<std::size_t>(module) >= maps.size()) return -1;
    const auto it = maps[module].find(name);
    return it == maps[module].end() ? -1 : it->second;
}

// The qualifier read as atoi reads it (blanks, sign, digits; 0 without digits), or none when the
// number does not fit 32 bits: wrapped, it would name another card's slot.
std::optional<std::int32_t> slotNumber(const std::string& slotText) {
    errno = 0;
    const long long n = std::strtoll(slotText.c_str(), nullptr, 10);
    if (errno == ERANGE || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// The module a slot qualifier names; with one card every qualifier that reads names it.
std::int32_t moduleOfSlot(const std::string& slotText, const CoilContext& context, bool oneCard) {
    const std::optional<std::int32_t> slot = slotNumber(slotText);
    if (!slot) return -1;
    if (oneCard) return 0;
    for (const ModuleEntry& module : context.modules)
        if (module.slot == *slot) return module.moduleIndex;
    return -1;
}

} // namespace

RelayList parseRelayList(const std::string& list, const CoilContext& context) {
    const bool oneCard = context.link.cardPaths.size() == 1;
    RelayList parsed;
    // An empty text lists no relay and a comma that ends the text adds no item; any other item
    // must name a relay, an empty or blank one included.
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t comma = list.find(',', start);
        const std::string word =
            firstWord(list.substr(start, comma == std::string::npos ? comma : comma - start));
        RelayCoilRef ref;
        std::string name = word;
        ref.module = oneCard ? 0 : -1;
        if (const std::size_t bang = word.find('!'); bang != std::string::npos) {
            ref.module = moduleOfSlot(word.substr(0, bang), context, oneCard);
            name = word.substr(bang + 1);
        }
        ref.coil = coilOf(context.images.relayCoils, ref.module, name);
        ref.complement = coilOf(context.images.relayComplementCoils, ref.module, name);
        if (ref.module < 0 || ref.coil < 0) {
            const ErrorCode code = E_ZELTOSWITCH_UNKNOWN_RELAY;
            throw InternalException(code, context.errors.formatMessage(code));
        }
        parsed.relays.push_back(ref);
        const std::int32_t lo = ref.complement < 0 ? ref.coil : std::min(ref.coil, ref.complement);
        const std::int32_t hi = std::max(ref.coil, ref.complement);
        const auto low = parsed.lowest.try_emplace(ref.module, lo).first;
        low->second = std::min(low->second, lo);
        const auto high = parsed.highest.try_emplace(ref.module, hi).first;
        high->second = std::max(high->second, hi);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parsed;
}
