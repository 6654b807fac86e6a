#pragma once
// One card's coils as a row of 32-bit words (coil n is bit n % 32 of word n / 32), together with the
// range of words changed since the owner last sent them. The range only ever widens here; the coil
// transfer resets it after a send, so a command that changes nothing sends nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

class CoilStateBits {
public:
    // Sets word i, growing the row with zero words when needed. An unchanged word leaves the
    // dirty range alone; growth always counts as a change. A negative index changes nothing.
    void SetWord(std::int32_t i, std::uint32_t value);
    void SetBit(std::uint32_t bit, bool value);
    void OrBit(std::uint32_t bit) { SetBit(bit, true); }
    void SetWords(const std::uint32_t* array, std::size_t count);
    // Number of coils at 1.
    std::int32_t Count() const;
    // Clears every bit that is set in other, over the words both sets have.
    void ClearBits(const CoilStateBits& other);

    bool operator==(const CoilStateBits&) const = default;

    std::vector<std::uint32_t> words;
    std::int32_t firstDirty = -1;
    std::int32_t lastDirty = -1;
};

// Whether two image vectors differ in a coil not set in `ignored` (a word one of them lacks reads 0).
bool coilsDiffer(const std::vector<CoilStateBits>& a, const std::vector<CoilStateBits>& b,
                 const std::vector<CoilStateBits>& ignored);

// Element m of an image vector, growing the vector with clean sets first; existing elements are
// never changed. A negative index raises std::out_of_range.
CoilStateBits& coilStateAt(std::vector<CoilStateBits>& images, std::int32_t m);
