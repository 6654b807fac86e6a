#include "dds/CardOrder.h"

#include <charconv>
#include <cstdint>

namespace {

// The decimal number that begins the text; 0 when it begins with none (or with one too large).
std::uint64_t leadingNumber(const std::string& text, std::size_t from) {
    std::uint64_t value = 0;
    const char* first = text.data() + from;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

} // namespace

bool cardNameBefore(const std::string& a, const std::string& b) {
    const auto ua = a.find('_');
    const auto ub = b.find('_');
    if (ua == std::string::npos || ub == std::string::npos) return a < b;
    const int prefix = a.compare(0, ua, b, 0, ub);
    if (prefix != 0) return prefix < 0;
    return leadingNumber(a, ua + 1) < leadingNumber(b, ub + 1);
}

void sortCardNames(std::vector<std::string>& names) {
    // The order mixes two rules and is not a strict weak order over every set of names, which
    // std::sort requires; a stable insertion sort stays well defined and listings are short.
    for (std::size_t i = 1; i < names.size(); ++i)
        for (std::size_t j = i; j > 0 && cardNameBefore(names[j], names[j - 1]); --j)
            std::swap(names[j], names[j - 1]);
}
