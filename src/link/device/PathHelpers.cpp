/*
 * Small text and time helpers that keep no state.
 */
#include "link/device/PathHelpers.h"

void collapseDoubleSlashes(std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out += path[i];
        // Skips the second slash of a pair, so the next round starts after it: "a///b" becomes
        // "a//b".
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
    }
    path = std::move(out);
}

std::deque<std::string> splitAtChar(const std::string& text, char separator) {
    std::deque<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            // The rest is pushed even when empty, so the result always holds at least one piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::int64_t millisecondRemainder(std::int64_t totalMs, std::int64_t wholeSeconds) {
    return totalMs - wholeSeconds * 1000;
}
