/*
 * Estimates the cost of parsing a JSON text by walking its characters once, without checking the
 * grammar. A stack of bits remembers which open containers are objects, and together with the last
 * punctuation it decides whether a string is a name or a value. For {"a":1,"b":["c"]} the result
 * is 4 values and 3 string bytes. Passing either bound ends the scan early with its flag set.
 */
#include "link/json/JsonTextScan.h"

#include <algorithm>
#include <bitset>

namespace {

bool endsLiteral(char c) {
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '{':
    case '}':
    case '[':
    case ']':
    case ',':
    case ':':
    case '"':
    case '\0':
        return true;
    default:
        return false;
    }
}

} // namespace

JsonTextCounts scanJsonText(std::string_view text, std::size_t maxDepth, std::size_t maxValues) {
    JsonTextCounts counts;
    // Keeps depth a valid index into the bitset, whose slot 0 stays unused.
    maxDepth = std::min(maxDepth, kJsonScanMaxDepth);
    // Which open containers are objects: a string right after "{" or after "," in an object is a
    // name, any other one a value.
    std::bitset<kJsonScanMaxDepth + 1> isObject;
    std::size_t depth = 0;
    bool nameNext = false;
    const std::size_t end = std::min(text.size(), text.find('\0'));
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            continue;
        case '{':
        case '[':
            ++counts.values;
            if (++depth > maxDepth) {
                counts.tooDeep = true;
                return counts;
            }
            isObject[depth] = c == '{';
            nameNext = c == '{';
            break;
        case '}':
        case ']':
            // A surplus closing bracket must not wrap the unsigned depth.
            if (depth > 0) --depth;
            nameNext = false;
            break;
        case ',':
            nameNext = depth > 0 && isObject[depth];
            break;
        case ':':
            nameNext = false;
            break;
        case '"': {
            std::size_t close = i + 1;
            while (close < end && text[close] != '"')
                close += text[close] == '\\' ? 2 : 1;
            // A backslash as the last character steps one past the end, so the position is pulled
            // back; an unclosed string then runs to the end.
            close = std::min(close, end);
            counts.stringBytes += close - i - 1;
            if (!nameNext) ++counts.values;
            nameNext = false;
            i = close;
            break;
        }
        default:
            // A number, a literal or a stray word: one value however it reads.
            ++counts.values;
            // Stops on the literal's last character, so the loop's own increment lands on the
            // delimiter.
            while (i + 1 < end && !endsLiteral(text[i + 1]))
                ++i;
            nameNext = false;
        }
        if (counts.values > maxValues) {
            counts.tooMany = true;
            return counts;
        }
    }
    return counts;
}
