/*
 * Writes and compares coil images. The setters all go through SetWord, which alone widens the
 * dirty range, so a direct write to words would leave the range unaware of the change. Comparison
 * looks at coil values and not at dirty ranges, and an image or word that one side lacks reads 0.
 */
#include "switch/routing/CoilStateBits.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

void CoilStateBits::SetWord(std::int32_t i, std::uint32_t value) {
    if (i < 0) return;
    const auto n = static_cast<std::int32_t>(words.size());
    if (i < n) {
        if (words[i] == value) return;
        if (firstDirty < 0 || i < firstDirty) firstDirty = i;
        if (lastDirty < 0 || i > lastDirty) lastDirty = i;
        words[i] = value;
        return;
    }
    // With two words present, setting word 4 adds zero words 2 and 3 as well, so an empty range
    // becomes 2 to 4. A firstDirty already set lies below n and stays.
    if (firstDirty < 0) firstDirty = n;
    lastDirty = i;
    words.resize(static_cast<std::size_t>(i), 0u);
    words.push_back(value);
}

void CoilStateBits::SetBit(std::uint32_t bit, bool value) {
    const std::uint32_t w = bit >> 5;
    const std::uint32_t mask = 1u << (bit & 31u);
    // A missing word reads 0, yet clearing a bit in it still grows the row.
    const std::uint32_t old = w < words.size() ? words[w] : 0u;
    SetWord(static_cast<std::int32_t>(w), value ? (old | mask) : (old & ~mask));
}

void CoilStateBits::SetWords(const std::uint32_t* array, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        SetWord(static_cast<std::int32_t>(i), array[i]);
}

std::int32_t CoilStateBits::Count() const {
    std::int32_t total = 0;
    for (std::uint32_t w : words)
        total += std::popcount(w);
    return total;
}

void CoilStateBits::ClearBits(const CoilStateBits& other) {
    // Words beyond the shorter set have nothing to clear, so neither row grows.
    const std::size_t n = std::min(words.size(), other.words.size());
    for (std::size_t i = 0; i < n; ++i)
        SetWord(static_cast<std::int32_t>(i), words[i] & ~other.words[i]);
}

namespace {

std::uint32_t wordOf(const std::vector<CoilStateBits>& images, std::size_t k, std::size_t w) {
    return k < images.size() && w < images[k].words.size() ? images[k].words[w] : 0u;
}

} // namespace

bool coilsDiffer(const std::vector<CoilStateBits>& a, const std::vector<CoilStateBits>& b,
                 const std::vector<CoilStateBits>& ignored) {
    const std::size_t cards = std::max(a.size(), b.size());
    for (std::size_t k = 0; k < cards; ++k) {
        const std::size_t words =
            std::max(k < a.size() ? a[k].words.size() : 0, k < b.size() ? b[k].words.size() : 0);
        for (std::size_t w = 0; w < words; ++w)
            if ((wordOf(a, k, w) ^ wordOf(b, k, w)) & ~wordOf(ignored, k, w)) return true;
    }
    return false;
}

CoilStateBits& coilStateAt(std::vector<CoilStateBits>& images, std::int32_t m) {
    if (m < 0) throw std::out_of_range("coilStateAt: negative module index");
    const auto needed = static_cast<std::size_t>(m) + 1;
    // Growing moves the images, so references from earlier calls become invalid.
    if (images.capacity() < needed) images.reserve(needed);
    while (images.size() < needed)
        images.emplace_back();
    return images[static_cast<std::size_t>(m)];
}
