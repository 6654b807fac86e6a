#include "link/utils/BoundedXml.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace utils {

namespace {

// A position where the parser gives up on the text.
constexpr std::size_t kFails = std::string_view::npos;

// The parser's classification of bytes, through the same C library calls, so that both read the
// text alike in whatever locale the calling program runs.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || std::isalpha(u) || c == '_';
}
bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
}
// The bytes the parser takes as one character after a lead byte, once it reads UTF-8.
std::size_t utf8Length(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0xC2 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : u < 0xF5 ? 4 : 1;
}
// The parser lowers the plain char, sign and all; that differs from this only for bytes from 0x80,
// which never equal the ASCII names compared here.
bool equalLetters(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

enum class Encoding { Unknown, Utf8, Legacy };

enum class Nesting { Within, TooDeep, ParserFails };

// TinyXML's own reading of a text, step for step, but with the open elements on a list instead of
// the call stack. TinyXML descends one call per element and keeps no count, so the walk counts for
// it and stops once the bound is passed. Where TinyXML gives up inside an element it reports an
// error, and the walk says so (ParserFails): such a text is refused without parsing, so that a
// misreading of the walk there costs a refusal, never a deep descent. Where TinyXML gives up
// outside the elements without an error, the walk ends as it does.
//
// The parser reads the NUL-terminated text; beyond the end of the view the walk reads NULs, as the
// parser does in the padding (see kXmlParserOverreach). A UTF-8 lead byte makes the parser step
// over the bytes after it whatever they are, a NUL, a quote or a '<' among them.
class ParserWalk {
public:
    ParserWalk(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    Nesting run() {
        if (startsWith(0, "\xEF\xBB\xBF")) encoding_ = Encoding::Utf8;
        std::vector<std::string_view> open; // names of the elements whose content is being read
        std::size_t p = skipSpace(0);
        while (at(p)) {
            const bool inElement = !open.empty();
            if (at(p) != '<') {
                // Text outside the elements ends the document.
                if (!inElement) return Nesting::Within;
                if ((p = textEnd(p)) == kFails) return Nesting::ParserFails;
            } else if (inElement && startsWith(p, "</")) {
                if (!startsWith(p + 2, open.back())) return Nesting::ParserFails;
                p = skipSpace(p + 2 + open.back().size());
                if (at(p) != '>') return Nesting::ParserFails;
                ++p;
                open.pop_back();
            } else if (startsWith(p, "<?xml", true)) {
                std::string encoding;
                if ((p = declarationEnd(p + 5, encoding)) == kFails)
                    return inElement ? Nesting::ParserFails : Nesting::Within;
                // The first declaration at the top names the encoding of what follows it.
                if (!inElement && encoding_ == Encoding::Unknown) encoding_ = encodingNamed(encoding);
            } else if (startsWith(p, "<!--")) {
                p = seek(p + 4, "-->");
                if (at(p)) p += 3;
            } else if (startsWith(p, "<![CDATA[")) {
                p = seek(p + 9, "]]>") + 3;
                // The parser gives up when the section is not closed, or ends the text.
                if (!at(p - 3) || !at(p)) return inElement ? Nesting::ParserFails : Nesting::Within;
            } else if (startsWith(p, "<!") || !isNameStart(at(p + 1))) {
                // A doctype, an instruction or anything else the parser does not know ends at its
                // first '>', quotes or not.
                p = seek(p + 1, ">");
                if (at(p)) ++p;
            } else {
                const std::size_t name = skipSpace(p + 1);
                bool opens = false;
                if ((p = startTagEnd(name, opens)) == kFails) return Nesting::ParserFails;
                if (opens) {
                    open.push_back(text_.substr(name, nameEnd(name) - name));
                    if (open.size() > maxDepth_) return Nesting::TooDeep;
                }
            }
            p = skipSpace(p);
        }
        // An element left open at the end is an error of the parser.
        return open.empty() ? Nesting::Within : Nesting::ParserFails;
    }

private:
    char at(std::size_t p) const { return p < text_.size() ? text_[p] : '\0'; }

    bool startsWith(std::size_t p, std::string_view tag, bool ignoreCase = false) const {
        for (std::size_t i = 0; i < tag.size(); ++i) {
            const char c = at(p + i);
            if (!c || (ignoreCase ? !equalLetters(c, tag[i]) : c != tag[i])) return false;
        }
        return true;
    }

    // The first position from p that starts tag or holds a NUL.
    std::size_t seek(std::size_t p, std::string_view tag) {
        if (p >= text_.size()) return p;
        if (p < nulFrom_ || p > nul_) {
            nulFrom_ = p;
            nul_ = std::min(text_.find('\0', p), text_.size());
        }
        const std::size_t found = text_.substr(p, nul_ - p).find(tag);
        return found == std::string_view::npos ? nul_ : p + found;
    }

    std::size_t skipSpace(std::size_t p) const {
        for (;;) {
            // Reading UTF-8, the parser takes byte order marks anywhere for white space.
            if (encoding_ == Encoding::Utf8 &&
                (startsWith(p, "\xEF\xBB\xBF") || startsWith(p, "\xEF\xBF\xBE") ||
                 startsWith(p, "\xEF\xBF\xBF")))
                p += 3;
            else if (isSpace(at(p)))
                ++p;
            else
                return p;
        }
    }

    // The end of the name at p; kFails when no name starts there.
    std::size_t nameEnd(std::size_t p) const {
        if (!isNameStart(at(p))) return kFails;
        while (isNameChar(at(p)))
            ++p;
        return p;
    }

    // The end of the character at p, which the value (when given) receives as the parser decodes
    // it outside UTF-8.
    std::size_t charEnd(std::size_t p, std::string* value) {
        const std::size_t length = encoding_ == Encoding::Utf8 ? utf8Length(at(p)) : 1;
        if (length > 1) return p + length;
        if (at(p) == '&') return referenceEnd(p, value);
        if (value) *value += at(p);
        return p + 1;
    }

    // The end of the reference at p. A numeric reference runs to the next ';' and the parser looks
    // back from it only as far as the last 'x' or '#', so that it may hold any bytes, quotes and '<'
    // among them.
    std::size_t referenceEnd(std::size_t p, std::string* value) {
        if (at(p + 1) == '#' && at(p + 2)) {
            const bool hex = at(p + 2) == 'x';
            if (hex && !at(p + 3)) return kFails;
            const std::size_t end = seek(p + (hex ? 3 : 2), ";");
            if (at(end) != ';') return kFails;
            // The parser's arithmetic, so that a value receives the same character.
            unsigned long code = 0;
            unsigned scale = 1;
            for (std::size_t q = end - 1; at(q) != (hex ? 'x' : '#'); --q) {
                const char c = at(q);
                const int digit = c >= '0' && c <= '9'          ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (digit < 0) return kFails;
                code += scale * static_cast<unsigned>(digit);
                scale *= hex ? 16 : 10;
            }
            if (value) *value += static_cast<char>(code);
            return end + 1;
        }
        static constexpr struct {
            std::string_view name;
            char c;
        } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& named : kNamed)
            if (startsWith(p, named.name)) {
                if (value) *value += named.c;
                return p + named.name.size();
            }
        // The parser drops a '&' it does not know from the value.
        return p + 1;
    }

    // The end of text in an element: the '<' that follows it.
    std::size_t textEnd(std::size_t p) {
        while (at(p) && at(p) != '<')
            if (isSpace(at(p)))
                ++p;
            else if ((p = charEnd(p, nullptr)) == kFails)
                return kFails;
        // Text must be followed by more than its '<'.
        return at(p) && at(p + 1) ? p : kFails;
    }

    // The end of an attribute value from just after its opening quote.
    std::size_t quotedEnd(std::size_t p, char quote, std::string* value) {
        while (at(p) && at(p) != quote)
            if ((p = charEnd(p, value)) == kFails) return kFails;
        if (at(p)) ++p;
        return at(p) ? p : kFails;
    }

    // The end of the attribute that starts at p (after white space).
    std::size_t attributeEnd(std::size_t p, std::string* value) {
        if ((p = nameEnd(skipSpace(p))) == kFails || !at(p)) return kFails;
        if (at(p = skipSpace(p)) != '=') return kFails;
        if (!at(p = skipSpace(p + 1))) return kFails;
        if (const char quote = at(p); quote == '"' || quote == '\'') return quotedEnd(p + 1, quote, value);
        // An unquoted value ends at white space, '/' or '>'; a quote in it is an error.
        for (char c; (c = at(p)) && !isSpace(c) && c != '/' && c != '>'; ++p) {
            if (c == '"' || c == '\'') return kFails;
            if (value) *value += c;
        }
        return p;
    }

    // The end of a start tag whose name starts at p; opens tells whether it has content.
    std::size_t startTagEnd(std::size_t p, bool& opens) {
        if ((p = nameEnd(p)) == kFails || !at(p)) return kFails;
        for (;;) {
            p = skipSpace(p);
            if (at(p) == '/') return at(p + 1) == '>' ? p + 2 : kFails;
            if (at(p) == '>') {
                opens = true;
                return p + 1;
            }
            if (!at(p) || (p = attributeEnd(p, nullptr)) == kFails || !at(p)) return kFails;
        }
    }

    // The end of a declaration from just after "<?xml": its first '>' outside the quoted values
    // of version, encoding and standalone. The encoding receives the last encoding value.
    std::size_t declarationEnd(std::size_t p, std::string& encoding) {
        while (at(p)) {
            if (at(p) == '>') return p + 1;
            p = skipSpace(p);
            if (startsWith(p, "version", true) || startsWith(p, "standalone", true)) {
                p = attributeEnd(p, nullptr);
            } else if (startsWith(p, "encoding", true)) {
                encoding.clear();
                p = attributeEnd(p, &encoding);
            } else {
                while (at(p) && at(p) != '>' && !isSpace(at(p)))
                    ++p;
            }
            if (p == kFails) return kFails;
        }
        return kFails;
    }

    // UTF-8 when the declaration names none or names it, whatever follows the name.
    static Encoding encodingNamed(const std::string& name) {
        const ParserWalk used(name.c_str(), 0); // up to a NUL, as the parser reads it
        return !used.at(0) || used.startsWith(0, "UTF-8", true) || used.startsWith(0, "UTF8", true)
                   ? Encoding::Utf8
                   : Encoding::Legacy;
    }

    std::string_view text_;
    std::size_t maxDepth_;
    Encoding encoding_ = Encoding::Unknown;
    std::size_t nulFrom_ = 1, nul_ = 0; // the first NUL at or after nulFrom_; none cached yet
};

} // namespace

bool nestsWithin(std::string_view text, std::size_t maxDepth) {
    return ParserWalk(text, maxDepth).run() != Nesting::TooDeep;
}

XmlParse parseBoundedXml(TiXmlDocument& document, std::string text, std::size_t maxDepth) {
    switch (ParserWalk(text, maxDepth).run()) {
    case Nesting::TooDeep:
        return XmlParse::TooDeep;
    case Nesting::ParserFails:
        return XmlParse::Malformed;
    case Nesting::Within:
        break;
    }
    text.append(kXmlParserOverreach, '\0');
    document.Parse(text.c_str());
    return document.Error() ? XmlParse::Malformed : XmlParse::Parsed;
}

} // namespace utils
