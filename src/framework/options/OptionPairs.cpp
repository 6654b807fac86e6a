#include "framework/options/OptionPairs.h"

#include "framework/text/AsciiText.h"

namespace framework {
namespace {

constexpr bool isSeparator(char c) {
    return c == ',' || c == '=';
}

std::size_t runEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && !isSeparator(text[from]))
        ++from;
    return from;
}

} // namespace

void ParseOptionPairs(std::string_view text, OptionPairs& pairs) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        // Every start inside this run reaches the same separator, so a run that is no name of a
        // pair is skipped whole, as a leftmost search would.
        std::size_t eq = runEnd(text, at);
        if (eq == text.size() || text[eq] != '=' || eq + 1 == text.size() || isSeparator(text[eq + 1])) {
            at = eq;
            continue;
        }
        std::size_t end = runEnd(text, eq + 1);
        pairs[text::trim(text.substr(at, eq - at))] = text::trim(text.substr(eq + 1, end - eq - 1));
        at = end;
    }
}

} // namespace framework
