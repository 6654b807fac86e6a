#include "ivic/selector/RepCapSelectorParser.h"

#include <optional>
#include <strings.h>
#include <unordered_set>

namespace ivic {
namespace {

constexpr ViStatus kBadLevels = ZELTOSWITCH_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR;
constexpr ViStatus kBadRange = ZELTOSWITCH_ERROR_INVALID_RANGE_IN_SELECTOR;
constexpr ViStatus kBadlyFormed = ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isSpace(char c) {
    return isBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isPrefixChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '!';
}
bool isNameChar(char c) {
    return isPrefixChar(c) || isDigit(c);
}

std::string_view trim(std::string_view s, bool (*drop)(char)) {
    while (!s.empty() && drop(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && drop(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits at every separator and drops the empty pieces.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(separator, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A small scanner over one element.
struct Cursor {
    std::string_view s;
    std::size_t pos = 0;
    bool atEnd() const { return pos == s.size(); }
    void skipBlanks() {
        while (!atEnd() && isBlank(s[pos]))
            ++pos;
    }
    std::string_view take(bool (*accept)(char)) {
        std::size_t start = pos;
        while (!atEnd() && accept(s[pos]))
            ++pos;
        return s.substr(start, pos - start);
    }
};

struct RangeBound {
    std::string_view prefix;
    std::string_view digits;
};

// "prefix digits": a prefix of letters, "_" and "!" followed by decimal digits.
std::optional<RangeBound> takeBound(Cursor& c) {
    RangeBound b{c.take(isPrefixChar), {}};
    b.digits = c.take(isDigit);
    if (b.prefix.empty() || b.digits.empty()) return std::nullopt;
    return b;
}

struct Range {
    RangeBound first, second;
};

// blanks bound blanks "-" blanks bound blanks, the whole element.
std::optional<Range> scanRange(std::string_view element) {
    Cursor c{element};
    c.skipBlanks();
    auto first = takeBound(c);
    if (!first) return std::nullopt;
    c.skipBlanks();
    if (c.atEnd() || c.s[c.pos] != '-') return std::nullopt;
    ++c.pos;
    c.skipBlanks();
    auto second = takeBound(c);
    if (!second) return std::nullopt;
    c.skipBlanks();
    if (!c.atEnd()) return std::nullopt;
    return Range{*first, *second};
}

// blanks name blanks, the whole element; the name without its blanks.
std::optional<std::string_view> scanName(std::string_view element) {
    Cursor c{element};
    c.skipBlanks();
    std::string_view name = c.take(isNameChar);
    c.skipBlanks();
    if (name.empty() || !c.atEnd()) return std::nullopt;
    return name;
}

// Decimal digits as a number; none when the value does not fit 32 signed bits.
std::optional<long long> readNumber(std::string_view digits) {
    long long value = 0;
    for (char d : digits) {
        value = value * 10 + (d - '0');
        if (value > 0x7FFFFFFFLL) return std::nullopt;
    }
    return value;
}

} // namespace

RepCapSelectorParser::RepCapSelectorParser(const char* selector) : selector_(selector ? selector : "") {}

ViStatus RepCapSelectorParser::Parse(bool allowRanges) {
    if (parsed_) return VI_SUCCESS;
    parsed_ = true;
    if (selector_.empty()) {
        items_.push_back(Path{std::string()});
        return VI_SUCCESS;
    }
    const auto levelTexts = split(selector_, ':');
    // Only colons: there is no level to select anything with.
    if (levelTexts.empty()) return kBadlyFormed;
    LevelList levels;
    for (std::string_view level : levelTexts) {
        levels.emplace_back();
        level = trim(level, isSpace);
        bool bracketed = false;
        if (!level.empty() && level.front() == '[') {
            if (level.size() < 2 || level.back() != ']') return kBadlyFormed;
            level = level.substr(1, level.size() - 2);
            bracketed = true;
        }
        std::size_t index = 0;
        for (std::string_view element : split(level, ',')) {
            if (ViStatus s = ParseToken(element, bracketed, index++, levels, allowRanges); s != VI_SUCCESS)
                return s;
        }
    }
    if (ViStatus s = CheckLevels(levels); s != VI_SUCCESS) return s;

    std::unordered_set<std::string> seen;
    for (const Path& item : items_) {
        std::string key;
        for (const std::string& name : item)
            key.append(name).push_back(':');
        if (!seen.insert(std::move(key)).second) return kBadlyFormed;
    }
    return VI_SUCCESS;
}

ViStatus RepCapSelectorParser::ParseToken(std::string_view element, bool bracketed, std::size_t index,
                                          LevelList& levels, bool allowRanges) {
    // Outside brackets a comma ends a whole selector path: the levels read so far become items
    // and the next path starts again at its first level.
    if (index > 0 && !bracketed) {
        if (ViStatus s = CheckLevels(levels); s != VI_SUCCESS) return s;
        levels.assign(1, NameList{});
    }
    if (auto name = scanName(element)) {
        levels.back().emplace_back(*name);
        return VI_SUCCESS;
    }
    auto range = scanRange(element);
    if (!range || !allowRanges) return kBadlyFormed;
    const std::string_view first = range->first.prefix, second = range->second.prefix;
    // The second prefix may abbreviate the first ("CH1-C3"), in any case.
    if (second.size() > first.size() || strncasecmp(first.data(), second.data(), second.size()) != 0)
        return kBadRange;
    auto from = readNumber(range->first.digits), to = readNumber(range->second.digits);
    if (!from || !to || *to < *from || *to - *from + 1 > kMaxRangeNames) return kBadRange;
    for (long long n = *from; n <= *to; ++n)
        levels.back().push_back(std::string(first) + std::to_string(n));
    return VI_SUCCESS;
}

ViStatus RepCapSelectorParser::CheckLevels(const LevelList& levels) {
    if (!items_.empty() && items_.front().size() != levels.size()) return kBadLevels;
    Path prefix;
    if (!ExpandTree(levels, 0, prefix)) return kBadlyFormed;
    return VI_SUCCESS;
}

// Appends every combination of one name per level, the first level varying slowest; false when
// the selector would expand to more paths than kMaxPaths.
bool RepCapSelectorParser::ExpandTree(const LevelList& levels, std::size_t depth, Path& prefix) {
    if (depth == levels.size()) {
        if (items_.size() >= kMaxPaths) return false;
        items_.push_back(prefix);
        return true;
    }
    for (const std::string& name : levels[depth]) {
        prefix.push_back(name);
        bool ok = ExpandTree(levels, depth + 1, prefix);
        prefix.pop_back();
        if (!ok) return false;
    }
    return true;
}

} // namespace ivic
