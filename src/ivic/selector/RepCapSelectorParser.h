#pragma once
// Parses a repeated-capability selector ("CH1", "CH1,CH2", "[A,B]:[X,Y]", "CH1-CH3") into full
// selector paths, one name per hierarchy level, in selector order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ZeltoSwitch.h"
#include "ivic/selector/LevelList.h"

namespace ivic {

class RepCapSelectorParser {
public:
    using Path = std::vector<std::string>;

    // Bounds that keep any selector, however long or hostile, to a result of sane size; beyond
    // them the parse fails (0xBFFA0064 for a range of more names, 0xBFFA0066 for the others):
    // - the names one range may produce;
    static constexpr long long kMaxRangeNames = 10000;
    // - the paths the whole selector may expand to;
    static constexpr std::size_t kMaxPaths = 10000;
    // - the names of all those paths together (every name of every path counts; so no path has
    //   more levels), and the names one group of levels may stand for while it is read, made or
    //   not;
    static constexpr std::size_t kMaxNames = 100000;
    // - the bytes of those names, counted the same two ways.
    static constexpr std::size_t kMaxNameBytes = std::size_t{1} << 20;

    // A null selector reads as the empty one.
    explicit RepCapSelectorParser(const char* selector);

    // Fills items(); 0, or 0xBFFA0063 / 0xBFFA0064 / 0xBFFA0066. Runs once: a second call returns
    // 0 and changes nothing. Ranges are refused unless allowRanges (only setters take them).
    // Neither the parse nor the expansion recurses, and the time taken grows with the selector's
    // length and the size of the result only.
    ViStatus Parse(bool allowRanges);

    const std::vector<Path>& items() const { return items_; }
    // The names built from the selector's elements, whether a path keeps them or not: the measure
    // of the parse's work that tests and the fuzz target hold against the names of the result.
    std::size_t namesMade() const { return namesMade_; }

private:
    ViStatus ParseToken(std::string_view element, bool bracketed, std::size_t index, LevelList& levels,
                        bool allowRanges);
    ViStatus CheckLevels(LevelList& levels);
    ViStatus ExpandTree(LevelList& levels);

    std::string selector_;
    bool parsed_ = false;
    std::vector<Path> items_;
    // Names and bytes of names in items_.
    std::size_t names_ = 0;
    std::size_t bytes_ = 0;
    std::size_t namesMade_ = 0;
};

} // namespace ivic
