#pragma once
// The group of levels a selector parse is reading (what lies between two commas that start new
// paths): each level's elements as the selector writes them, a range standing for its names
// without making them. The names are made for the group's expansion only, once it is known that
// no level is empty and that the result fits, so a group that selects nothing costs its text,
// not the names of its ranges.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ivic {

class LevelList {
public:
    // The names the group may stand for, and their bytes, before an element is refused.
    LevelList(std::size_t maxNames, std::size_t maxBytes) : maxNames_(maxNames), maxBytes_(maxBytes) {}

    // Empties the group and starts its first level.
    void reset();
    // Starts the next level.
    void addLevel();
    // One name, or the names `prefix` followed by each number from `from` to `to` (0 <= from <=
    // to, without leading zeros), added to the last level; the text they refer to must outlive
    // the group. False, and nothing added, when the group would stand for more names or bytes
    // than its bounds allow.
    bool addName(std::string_view name);
    bool addRange(std::string_view prefix, long long from, long long to);

    std::size_t levels() const { return levels_.size(); }
    // The names a level stands for, and their bytes, whether made or not.
    std::size_t namesOf(std::size_t level) const { return levels_[level].names; }
    std::size_t bytesOf(std::size_t level) const { return levels_[level].bytes; }

    // Makes the names of every level, in selector order, and gives how many it made; name()
    // reads them until the group changes.
    std::size_t makeNames();
    const std::string& name(std::size_t level, std::size_t index) const {
        return made_[levels_[level].firstName + index];
    }

private:
    struct Element {
        std::string_view prefix; // the name itself, or the range's first prefix as written
        bool range = false;
        long long from = 0, to = 0;
    };
    struct Level {
        std::size_t firstElement = 0;
        std::size_t names = 0, bytes = 0;
        std::size_t firstName = 0; // in made_, once made
    };
    bool add(const Element& element, std::size_t names, std::size_t bytes);

    std::size_t maxNames_, maxBytes_;
    std::vector<Level> levels_;
    std::vector<Element> elements_;
    std::vector<std::string> made_;
    std::size_t names_ = 0, bytes_ = 0;
};

} // namespace ivic
