/*
 * Splits a pack format into items, one per call, without touching the arguments. Sizes that cannot
 * be moved are passed on as they are and refused by tarloWalkFormat.
 */
#include "link/tarlo/TarloFormat.h"

#include <cstring>

#include "link/tarlo/TarloStatus.h"

namespace {
bool isSizeDigit(char c) {
    return c >= '1' && c <= '9';
}
} // namespace

TarloFormatWalker::TarloFormatWalker(const char* format)
    : p_(format), end_(format ? format + strnlen(format, kMaxChars) : nullptr) {}

int TarloFormatWalker::next(TarloItem& item) {
    if (!p_) return 0;
    while (p_ < end_ && *p_ == ' ')
        ++p_;
    if (p_ == end_) return 0;
    if (*p_++ != '%') return TARLO_BAD_FORMAT;
    item = TarloItem{};
    if (p_ < end_ && *p_ == 'a') {
        item.array = true;
        ++p_;
    }
    if (p_ == end_ || !isSizeDigit(*p_)) return TARLO_BAD_FORMAT;
    item.size = *p_++ - '0';
    if (p_ < end_ && isSizeDigit(*p_)) {
        // "%84" is the only item of two digits; any other pair is an unsupported size
        int second = *p_++ - '0';
        // "%84" becomes a pair of size 8, while "%16" becomes size 16, which is not movable.
        item.pair = item.size == 8 && second == 4;
        if (!item.pair) item.size = item.size * 10 + second;
    }
    return 1;
}

int tarloParseFormat(const char* format) {
    // The step accepts everything, so only the format is judged: "%1 %a2" gives 3.
    return tarloWalkFormat(format, [](const TarloItem&) { return 0; });
}
