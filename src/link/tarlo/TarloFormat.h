#pragma once
// The pack-format mini-language: items such as "%1 %4 %84 %a2" separated by blanks. Each scalar
// item takes one pointer argument, each array item two (the 32-bit count, the array pointer).
#include <cstddef>

#include "link/tarlo/TarloStatus.h"

struct TarloItem {
    int size = 0;      // 1, 2, 4 or 8 can be moved; any other value is refused when reached
    bool pair = false; // %84: two 32-bit words in memory order
    bool array = false;

    bool movable() const { return size == 1 || size == 2 || size == 4 || size == 8; }
    int weight() const { return array ? 2 : 1; }
};

class TarloFormatWalker {
public:
    static constexpr std::size_t kMaxChars = 1024; // the rest of a longer format is ignored

    explicit TarloFormatWalker(const char* format);
    // 1 with the next item, 0 at the end, TARLO_BAD_FORMAT for a character the grammar refuses.
    int next(TarloItem& item);

private:
    const char* p_;
    const char* end_;
};

// The number of items of a format (arrays count two) or the first error a walk would meet.
// A null format has no items.
int tarloParseFormat(const char* format);

// Hands every item of the format to `step` (which returns 0 or a failure) and stops at the first
// failure: a grammar fault, an item size that cannot be moved, or the step's own. Otherwise the
// number of items, arrays counting two.
template <class Step> int tarloWalkFormat(const char* format, Step&& step) {
    TarloFormatWalker walker(format);
    TarloItem item;
    int count = 0;
    for (;;) {
        int rc = walker.next(item);
        if (rc <= 0) return rc < 0 ? rc : count;
        if (!item.movable()) return TARLO_BAD_SIZE;
        if (rc = step(item); rc < 0) return rc;
        count += item.weight();
    }
}
