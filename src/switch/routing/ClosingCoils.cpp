#include "switch/routing/ClosingCoils.h"

void ClosingCoils::add(std::int32_t module, std::int32_t bit, bool closedWhenSet) {
    if (module < 0 || bit < 0) {
        always = true; // no card's image decides: the caller must look itself
        return;
    }
    Word& word = wordAt(module, static_cast<std::uint32_t>(bit) >> 5);
    const std::uint32_t mask = 1u << (static_cast<std::uint32_t>(bit) & 31u);
    (closedWhenSet ? word.whenSet : word.whenClear) |= mask;
}

void ClosingCoils::merge(const ClosingCoils& other) {
    always = always || other.always;
    for (const Word& w : other.words) {
        Word& word = wordAt(w.module, w.index);
        word.whenSet |= w.whenSet;
        word.whenClear |= w.whenClear;
    }
}

ClosingCoils::Word& ClosingCoils::wordAt(std::int32_t module, std::uint32_t index) {
    for (Word& w : words)
        if (w.module == module && w.index == index) return w;
    return words.emplace_back(Word{module, index});
}

bool ClosingCoils::anyClosed(const std::vector<CoilStateBits>& images) const {
    if (always) return true;
    for (const Word& w : words) {
        const auto m = static_cast<std::size_t>(w.module);
        const std::uint32_t value =
            m < images.size() && w.index < images[m].words.size() ? images[m].words[w.index] : 0u;
        if ((value & w.whenSet) != 0 || (~value & w.whenClear) != 0) return true;
    }
    return false;
}
