/*
 * Merges closing coil values into one mask pair per card word.
 */
#include "switch/routing/ClosingCoils.h"

void ClosingCoils::add(std::int32_t module, std::int32_t bit, bool closedWhenSet) {
    if (module < 0 || bit < 0) {
        always = true; // no card's image decides: the caller must look itself
        return;
    }
    // Coil 37 lands in word 1 under mask 1 << 5; a word is added, with both masks 0, when first
    // named.
    Word& word = wordAt(module, static_cast<std::uint32_t>(bit) >> 5);
    const std::uint32_t mask = 1u << (static_cast<std::uint32_t>(bit) & 31u);
    (closedWhenSet ? word.whenSet : word.whenClear) |= mask;
}

ClosingCoils::Word& ClosingCoils::wordAt(std::int32_t module, std::uint32_t index) {
    for (Word& w : words)
        if (w.module == module && w.index == index) return w;
    return words.emplace_back(Word{module, index});
}
