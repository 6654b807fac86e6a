#pragma once
// XML text read with a bound on how deeply its elements nest, found by a plain scan before the
// parser sees the text: TinyXML descends one call per level, so a hostile file nested some ten
// thousand levels deep would overflow the stack, and one somewhat less deep would take seconds.
#include <cstddef>
#include <string>
#include <string_view>

class TiXmlDocument;

namespace utils {

// True when no element of the text lies deeper than maxDepth. Comments, CDATA sections,
// declarations, processing instructions and quoted attribute values are stepped over, so what they
// hold does not count; the scan stops early once the bound is passed.
bool nestsWithin(std::string_view text, std::size_t maxDepth);

// A multi-byte UTF-8 lead byte at the very end makes the parser step over the terminating NUL; this
// many more NULs keep it inside the buffer, where it stops as at any end. A caller that reads the
// text reserves room for them, so that the padding copies nothing.
constexpr std::size_t kXmlParserOverreach = 8;

enum class XmlParse { Parsed, TooDeep, Malformed };

// Parses the text into the document when it nests within maxDepth.
XmlParse parseBoundedXml(TiXmlDocument& document, std::string text, std::size_t maxDepth);

} // namespace utils
