#pragma once
// The coil values under which some positions are closed, as word masks per card: one of them is
// closed when a bit of whenSet is 1 or a bit of whenClear is 0 in that card's image. Where no coil
// decides (an external connection, a normally-closed throw without coil), always is set.
#include <cstdint>
#include <vector>

struct ClosingCoils {
    struct Word {
        std::int32_t module;
        std::uint32_t index;
        std::uint32_t whenSet = 0;
        std::uint32_t whenClear = 0;
    };

    void add(std::int32_t module, std::int32_t bit, bool closedWhenSet);

    std::vector<Word> words;
    bool always = false;

private:
    Word& wordAt(std::int32_t module, std::uint32_t index);
};
