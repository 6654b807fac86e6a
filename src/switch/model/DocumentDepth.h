#pragma once
// How deeply the elements of an XML text nest, found by a plain scan before any parser sees the
// text: TinyXML descends one call per level, so a hostile file nested some ten thousand levels deep
// would overflow the stack, and one somewhat less deep would take seconds.
#include <cstddef>
#include <string_view>

namespace dcf {

// Deeper nesting than this makes a definition malformed; real definitions use a handful of levels.
constexpr std::size_t kMaxElementDepth = 256;

// True when no element of the text lies deeper than maxDepth. Comments, CDATA sections,
// declarations, processing instructions and quoted attribute values are stepped over, so what they
// hold does not count; the scan stops early once the bound is passed.
bool nestsWithin(std::string_view text, std::size_t maxDepth);

} // namespace dcf
