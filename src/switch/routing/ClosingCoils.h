#pragma once
// The coil values under which some positions are closed, as word masks per card: one of them is
// closed when a bit of whenSet is 1 or a bit of whenClear is 0 in that card's image. Where no coil
// decides (an external connection, a normally-closed throw without coil), always is set. It answers
// for many positions at once in a few word operations.
#include <cstdint>
#include <vector>

#include "switch/routing/CoilStateBits.h"

struct ClosingCoils {
    struct Word {
        std::int32_t module;
        std::uint32_t index;
        std::uint32_t whenSet = 0;
        std::uint32_t whenClear = 0;
    };

    void add(std::int32_t module, std::int32_t bit, bool closedWhenSet);
    void merge(const ClosingCoils& other);
    // Whether no coil value closes one of the positions.
    bool empty() const { return words.empty() && !always; }
    // Whether one of the positions is closed in images (one per module index; a missing image or
    // word reads as coils at 0).
    bool anyClosed(const std::vector<CoilStateBits>& images) const;

    std::vector<Word> words;
    bool always = false;

private:
    Word& wordAt(std::int32_t module, std::uint32_t index);
};
