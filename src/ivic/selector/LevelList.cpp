/*
 * Records a group of levels as text views and number ranges, with running totals that let the
 * bounds refuse an element before its strings exist. The elements of all levels share one vector,
 * and a level ends where the next begins, so only the last level can grow. A level must be open
 * before anything is added. makeNames() later turns the elements into strings.
 */
#include "ivic/selector/LevelList.h"

#include <algorithm>

namespace ivic {
namespace {

// The digits "%d" writes for every number from `from` to `to` (0 <= from <= to), together.
std::size_t digitsFromTo(long long from, long long to) {
    std::size_t total = 0;
    // Counts one digit width at a time: 8 to 12 gives 2 numbers of one digit and 3 of two, 8 bytes
    // together.
    for (long long low = 1, high = 9, width = 1; low <= to; low *= 10, high = high * 10 + 9, ++width) {
        const long long a = std::max(from, low), b = std::min(to, high);
        if (a <= b) total += static_cast<std::size_t>((b - a + 1) * width);
    }
    // The widths start at 1, so zero's digit is counted here.
    if (from == 0) total += 1; // "0"
    return total;
}

} // namespace

void LevelList::reset() {
    levels_.clear();
    elements_.clear();
    names_ = bytes_ = 0;
    addLevel();
}

void LevelList::addLevel() {
    levels_.push_back(Level{elements_.size()});
}

bool LevelList::addName(std::string_view name) {
    return add(Element{name}, 1, name.size());
}

bool LevelList::addRange(std::string_view prefix, long long from, long long to) {
    const auto count = static_cast<std::size_t>(to - from + 1);
    // A prefix within the bounds keeps the product below from overflowing.
    if (prefix.size() > maxBytes_) return false;
    return add(Element{prefix, true, from, to}, count, count * prefix.size() + digitsFromTo(from, to));
}

bool LevelList::add(const Element& element, std::size_t names, std::size_t bytes) {
    if (names_ + names > maxNames_ || bytes_ + bytes > maxBytes_) return false;
    elements_.push_back(element);
    Level& level = levels_.back();
    level.names += names;
    level.bytes += bytes;
    names_ += names;
    bytes_ += bytes;
    return true;
}

std::size_t LevelList::makeNames() {
    made_.clear();
    // `names_` is the exact total, so filling `made_` never reallocates.
    made_.reserve(names_);
    for (std::size_t level = 0; level < levels_.size(); ++level) {
        levels_[level].firstName = made_.size();
        const std::size_t end =
            level + 1 < levels_.size() ? levels_[level + 1].firstElement : elements_.size();
        for (std::size_t at = levels_[level].firstElement; at < end; ++at) {
            const Element& element = elements_[at];
            if (!element.range) {
                made_.emplace_back(element.prefix);
                continue;
            }
            for (long long n = element.from; n <= element.to; ++n) {
                std::string name(element.prefix);
                // Written without padding, as digitsFromTo() counted.
                name += std::to_string(n);
                made_.push_back(std::move(name));
            }
        }
    }
    return made_.size();
}

} // namespace ivic
