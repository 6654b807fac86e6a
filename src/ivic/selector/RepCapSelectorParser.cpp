#include "ivic/selector/RepCapSelectorParser.h"

#include <algorithm>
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

// The pieces of a text between separators, the empty ones skipped, found one at a time so that no
// list of them is ever made.
class Pieces {
public:
    Pieces(std::string_view text, char separator) : text_(text), separator_(separator) {}
    // The next non-empty piece; false when there is none left.
    bool next(std::string_view& piece) {
        while (pos_ <= text_.size()) {
            std::size_t end = text_.find(separator_, pos_);
            if (end == std::string_view::npos) end = text_.size();
            const std::size_t start = pos_;
            pos_ = end + 1;
            if (end > start) {
                piece = text_.substr(start, end - start);
                return true;
            }
        }
        return false;
    }

private:
    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
};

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

// Room for `more` elements beyond those held. A vector grown by many small steps (one group at a
// time) gets at least twice its room each time, so that the steps together copy what it holds a
// bounded number of times, as push_back's own growth does.
template <class T> void makeRoom(std::vector<T>& v, std::size_t more) {
    const std::size_t needed = v.size() + more;
    if (needed > v.capacity()) v.reserve(std::max(needed, 2 * v.capacity()));
}

} // namespace

RepCapSelectorParser::RepCapSelectorParser(const char* selector) : selector_(selector ? selector : "") {}

ViStatus RepCapSelectorParser::Parse(bool allowRanges) {
    if (parsed_) return VI_SUCCESS;
    parsed_ = true;
    if (selector_.empty()) {
        items_.push_back(Path{std::string()});
        names_ = 1;
        return VI_SUCCESS;
    }
    Pieces levelTexts(selector_, ':');
    LevelList levels(kMaxNames, kMaxNameBytes);
    std::string_view level;
    bool anyLevel = false;
    while (levelTexts.next(level)) {
        anyLevel = true;
        // Every level of a path that is kept holds a name, so a group of more levels than a
        // result may have names is refused, whatever its levels hold.
        if (levels.levels() >= kMaxNames) return kBadlyFormed;
        levels.addLevel();
        level = trim(level, isSpace);
        bool bracketed = false;
        if (!level.empty() && level.front() == '[') {
            if (level.size() < 2 || level.back() != ']') return kBadlyFormed;
            level = level.substr(1, level.size() - 2);
            bracketed = true;
        }
        Pieces elements(level, ',');
        std::string_view element;
        for (std::size_t index = 0; elements.next(element); ++index) {
            if (ViStatus s = ParseToken(element, bracketed, index, levels, allowRanges); s != VI_SUCCESS)
                return s;
        }
    }
    // Only colons: there is no level to select anything with.
    if (!anyLevel) return kBadlyFormed;
    if (ViStatus s = CheckLevels(levels); s != VI_SUCCESS) return s;

    std::unordered_set<std::string> seen;
    seen.reserve(items_.size());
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
        levels.reset();
    }
    if (auto name = scanName(element)) return levels.addName(*name) ? VI_SUCCESS : kBadlyFormed;
    auto range = scanRange(element);
    if (!range || !allowRanges) return kBadlyFormed;
    const std::string_view first = range->first.prefix, second = range->second.prefix;
    // The second prefix may abbreviate the first ("CH1-C3"), in any case.
    if (second.size() > first.size() || strncasecmp(first.data(), second.data(), second.size()) != 0)
        return kBadRange;
    auto from = readNumber(range->first.digits), to = readNumber(range->second.digits);
    if (!from || !to || *to < *from || *to - *from + 1 > kMaxRangeNames) return kBadRange;
    // The names are counted against the group's bounds here, and made only if the group keeps them.
    return levels.addRange(first, *from, *to) ? VI_SUCCESS : kBadlyFormed;
}

ViStatus RepCapSelectorParser::CheckLevels(LevelList& levels) {
    if (!items_.empty() && items_.front().size() != levels.levels()) return kBadLevels;
    return ExpandTree(levels);
}

// Appends every combination of one name per level, the first level varying slowest, in one loop
// over the result (no recursion per level). A level without names gives no path at all, so the
// expansion ends at once; a result beyond the bounds is refused before any of it is made. Only
// then are the group's names made, and each of them goes into at least one path.
ViStatus RepCapSelectorParser::ExpandTree(LevelList& levels) {
    const std::size_t depth = levels.levels();
    if (depth == 0) return VI_SUCCESS;
    for (std::size_t level = 0; level < depth; ++level)
        if (levels.namesOf(level) == 0) return VI_SUCCESS;
    std::size_t paths = 1;
    for (std::size_t level = 0; level < depth; ++level) {
        paths *= levels.namesOf(level); // at most kMaxPaths * kMaxNames: no overflow
        if (paths > kMaxPaths) return kBadlyFormed;
    }
    if (items_.size() + paths > kMaxPaths) return kBadlyFormed;
    if (depth > (kMaxNames - names_) / paths) return kBadlyFormed;
    // Each name of a level appears in paths / (names of its level) paths.
    std::size_t bytes = 0;
    for (std::size_t level = 0; level < depth; ++level) {
        // at most kMaxNameBytes * kMaxPaths each
        bytes += levels.bytesOf(level) * (paths / levels.namesOf(level));
        if (bytes > kMaxNameBytes - bytes_) return kBadlyFormed;
    }

    namesMade_ += levels.makeNames();
    makeRoom(items_, paths);
    std::vector<std::size_t> at(depth, 0);
    for (std::size_t made = 0; made < paths; ++made) {
        Path& path = items_.emplace_back();
        path.reserve(depth);
        for (std::size_t level = 0; level < depth; ++level)
            path.push_back(levels.name(level, at[level]));
        for (std::size_t level = depth; level-- > 0;) {
            if (++at[level] < levels.namesOf(level)) break;
            at[level] = 0;
        }
    }
    names_ += paths * depth;
    bytes_ += bytes;
    return VI_SUCCESS;
}

} // namespace ivic
