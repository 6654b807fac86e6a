#pragma once
// Parses a repeated-capability selector ("CH1", "CH1,CH2", "[A,B]:[X,Y]", "CH1-CH3") into full
// selector paths, one name per hierarchy level, in selector order.
#include <string>
#include <string_view>
#include <vector>

#include "ZeltoSwitch.h"

namespace ivic {

class RepCapSelectorParser {
public:
    using Path = std::vector<std::string>;

    // Bounds that keep a short hostile selector from growing without limit: the names one range
    // may produce, and the paths one selector may expand to.
    static constexpr long long kMaxRangeNames = 10000;
    static constexpr std::size_t kMaxPaths = 10000;

    // A null selector reads as the empty one.
    explicit RepCapSelectorParser(const char* selector);

    // Fills items(); 0, or 0xBFFA0063 / 0xBFFA0064 / 0xBFFA0066. Runs once: a second call returns
    // 0 and changes nothing. Ranges are refused unless allowRanges (only setters take them).
    ViStatus Parse(bool allowRanges);

    const std::vector<Path>& items() const { return items_; }

private:
    using NameList = std::vector<std::string>;
    using LevelList = std::vector<NameList>;

    ViStatus ParseToken(std::string_view element, bool bracketed, std::size_t index, LevelList& levels,
                        bool allowRanges);
    ViStatus CheckLevels(const LevelList& levels);
    bool ExpandTree(const LevelList& levels, std::size_t depth, Path& prefix);

    std::string selector_;
    bool parsed_ = false;
    std::vector<Path> items_;
};

} // namespace ivic
