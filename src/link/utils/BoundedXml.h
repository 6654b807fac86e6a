#pragma once
// XML text read with a bound on how deeply its elements nest, found by a plain scan before the
// parser sees the text: TinyXML descends one call per level, so a hostile file nested some ten
// thousand levels deep would overflow the stack, and one somewhat less deep would take seconds.
#include <cstddef>
#include <string>
#include <string_view>

class TiXmlDocument;

namespace utils {

// True unless TinyXML, reading the text, would open more than maxDepth elements one inside the
// other. The scan reads every construct where TinyXML ends it (a declaration or instruction at its
// first '>' outside the values it knows, comments, sections, quoted values, references and UTF-8
// lead bytes that take in what follows them), so that no head or construct hides nesting from it.
// It stops early once the bound is passed or where the parser would give up.
bool nestsWithin(std::string_view text, std::size_t maxDepth);

// A multi-byte UTF-8 lead byte at the very end makes the parser step over the terminating NUL; this
// many more NULs keep it inside the buffer, where it stops as at any end. A caller that reads the
// text reserves room for them, so that the padding copies nothing.
constexpr std::size_t kXmlParserOverreach = 8;

enum class XmlParse { Parsed, TooDeep, Malformed };

// Parses the text into the document when it nests within maxDepth. A text the parser would give up
// on inside an element is Malformed without being parsed, so that a misreading of the scan there
// costs a refusal, never a deep descent.
XmlParse parseBoundedXml(TiXmlDocument& document, std::string text, std::size_t maxDepth);

} // namespace utils
