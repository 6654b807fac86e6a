#pragma once
// What parsing a JSON text would build, counted from its tokens without building anything: a text
// of a few KiB after decompression can stand for millions of values, and the parser builds them all
// before anyone can count them.
#include <cstddef>
#include <string_view>

struct JsonTextCounts {
    std::size_t values = 0;      // every container and scalar, object names not included
    std::size_t stringBytes = 0; // of every string and name between its quotes, escapes as written
    bool tooDeep = false;        // containers nested deeper than the scan was given
    bool tooMany = false;        // more values than the scan was given; it stopped there
};

// The deepest nesting a scan can follow; a deeper bound given to it counts as this one.
inline constexpr std::size_t kJsonScanMaxDepth = 4096;

// One pass over the text up to its end or its first zero byte, as the parser reads it, in time
// proportional to the text and without allocating. For a text the parser refuses the counts are
// still an upper bound of what it builds before it gives up.
JsonTextCounts scanJsonText(std::string_view text, std::size_t maxDepth, std::size_t maxValues);
