// The nesting scan against the parser it guards: every construct read the way TinyXML reads it, so
// that nothing the scan lets through nests deeper than the bound.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>

#include "link/utils/BoundedXml.h"
#include "support/XmlNestingCheck.h"

namespace {

using testsupport::scanViolation;

constexpr std::size_t kBound = 2;
// One level past the bound inside a root element: three levels of <n> under <r>.
const std::string kPast = "<n><n><n>";

// A literal with the NULs it holds.
template <std::size_t N> std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

TEST(BoundedXmlTest, EachConstructIsReadAsTheParserReadsIt) {
    struct Case {
        const char* name;
        std::string xml;
        bool within;
    } cases[] = {
        // Heads: a declaration is "<?xml" in any case and ends at its first '>' outside the quoted
        // value of version, encoding or standalone; any other "<?" ends at its first '>'.
        {"instruction head", "<?p><r>" + kPast, false},
        {"declaration head", "<?xml version=\"1.0\"><r>" + kPast, false},
        {"declaration head in capitals", "<?XmL><r>" + kPast, false},
        {"quoted '>' in the version", "<?xml version=\">\"><r>" + kPast, false},
        {"quoted '?>' in the encoding", "<?xml encoding='?>' ?><r>" + kPast, false},
        {"'>' in an unknown declaration value", "<r><?xml foo=\">\">" + kPast, false},
        {"instruction with quotes", "<r><?p a=\">\">" + kPast, false},
        {"instruction closed properly", "<?p x?><r><n><n/></n></r>", true},
        // Comments run to "-->", sections to "]]>", other "<!" to the first '>'.
        {"comment hides tags", "<r><!-- <n><n><n> --></r>", true},
        {"comment opened by \"<!-->\"", "<r><!--><n><n><n>--></r>", true},
        {"not quite a comment", "<r><!-x->" + kPast, false},
        {"section hides tags", "<r><![CDATA[<n><n><n>]]></r>", true},
        {"section in lower case is no section", "<r><![cdata[<n>" + kPast, false},
        {"doctype ends at its first '>'", "<r><!DOCTYPE r [<!ENTITY e \">\">]>" + kPast, false},
        {"doctype at the top", "<!DOCTYPE r><r><n><n/></n></r>", true},
        // Only '<' followed by a letter, '_' or a byte from 0x7f opens an element; anything else
        // is an unknown node that ends at its first '>', quotes or not.
        {"space after '<'", "<r>< n a=\"><n><n>\"/>", false},
        {"digit after '<'", "<r><1 a=\"><n><n>\"/>", false},
        {"high byte opens", "<r><\x80><n><n>", false},
        {"underscore opens", "<r><_><n><n>", false},
        // Quotes of attribute values hide '>' and "/>".
        {"quoted '>' and \"/>\"", "<r a='/>' b=\">\"><n c=\"><n><n>\"/></r>", true},
        {"self-closing tags", "<r><n/><n/><n><n/></n></r>", true},
        {"end tags close", "<r><n><m/></n><n>t</n><n/></r>", true},
        {"end tag with a space", "<r><n><m/></n ><n>t</n\n></r>", true},
        {"end tag of another element", "<r><n></m><n><n>", true},
        // An entity reference in a value runs to the next ';' and may hold a quote.
        {"entity holds a quote", "<r a=\"&#x\"x1;\">" + kPast, false},
        {"decimal entity holds a quote", "<r a=\"&#\"#1;\">" + kPast, false},
        // Once the head names UTF-8 (or none), or the text starts with a byte order mark, a lead
        // byte takes the bytes after it into one character, quote or '<' alike.
        {"lead byte takes the quote", "<?xml?><r a=\"\xC3\"\">" + kPast, false},
        {"lead byte after a mark", "\xEF\xBB\xBF<r a=\"\xC3\"\">" + kPast, false},
        {"lead byte named UTF-8", "<?xml encoding=\"utf-8\"?><r a=\"\xE0\"x\">" + kPast, false},
        {"lead byte named past an unknown '&'", "<?xml encoding=\"&UTF-8\"?><r a=\"\xC3\"\">" + kPast, false},
        {"lead byte by an entity", "<?xml encoding=\"&#85;TF8\"?><r a=\"\xF0\"\"\"\">" + kPast, false},
        {"lead byte takes a NUL", bytes("<?xml?><r a=\"\xC3\0\"><n><n><n>"), false},
        {"no lead bytes in another encoding", "<?xml encoding=\"latin1\"?><r a=\"\xC3\" b=\"><n><n><n>\"/>",
         true},
        {"no lead bytes without a head", "<r a=\"\xC3\" b=\"><n><n><n>\"/>", true},
        {"lead byte takes the '<' of a comment", "<?xml?><r>\xC3<!--" + kPast + "-->", false},
        // The parser stops at the first NUL it does not step over.
        {"NUL ends the text", bytes("<r>\0<n><n><n>"), true},
        // Unterminated constructs run to the end.
        {"unterminated instruction", "<?p <r <n <n <n", true},
        {"declaration ends at a '>' of what follows", "<?xml version=\"1\" <r>" + kPast, false},
        {"unterminated comment", "<r><!-- " + kPast, true},
        {"unterminated doctype", "<r><!DOCTYPE <n <n <n", true},
        {"unterminated section", "<r><![CDATA[" + kPast, true},
        {"unterminated quote", "<r a=\"" + kPast, true},
        {"unterminated tag", "<r><n><n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils::nestsWithin(c.xml, kBound), c.within);
        EXPECT_EQ(scanViolation(c.xml, kBound), "");
    }
}

// Random texts made of the pieces that matter to either reader: whatever the scan lets through
// parses no deeper than the bound, and what it refuses as malformed does not parse.
TEST(BoundedXmlTest, NothingLetThroughNestsDeeperThanTheBound) {
    const std::string pieces[] = {"<?xml?>",
                                  "<?xml version=\"",
                                  "<?XML encoding='",
                                  "latin1",
                                  "UTF-8",
                                  "<?p",
                                  "<!--",
                                  "-->",
                                  "<![CDATA[",
                                  "]]>",
                                  "<!",
                                  "<!DOCTYPE",
                                  "<n>",
                                  "<n",
                                  "<m a=",
                                  "</n>",
                                  "</m>",
                                  "</",
                                  "/>",
                                  ">",
                                  "\"",
                                  "'",
                                  " ",
                                  "=",
                                  "&#x",
                                  "&#",
                                  "x1;",
                                  "#2;",
                                  ";",
                                  "&amp;",
                                  "\xC3",
                                  "\xE0",
                                  "\xF0",
                                  "\xEF\xBB\xBF",
                                  std::string(1, '\0'),
                                  "<1",
                                  "< ",
                                  "<_",
                                  "<\x80",
                                  "?>",
                                  "a",
                                  "b=",
                                  "\n",
                                  "</n ",
                                  "&",
                                  "encoding=",
                                  "standalone=",
                                  "version="};
    std::mt19937 random(57);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), length(1, 40);
    for (int round = 0; round < 40000; ++round) {
        std::string xml;
        for (std::size_t n = length(random); n > 0; --n)
            xml += pieces[piece(random)];
        ASSERT_EQ(scanViolation(xml, kBound), "") << xml;
    }
}

} // namespace
