#pragma once
// Stand-in for the platform's text conversions between the ANSI code page and UTF-16. On this
// system the ANSI code page is UTF-8, fixed, whatever the locale. Malformed input (bad UTF-8
// sequences, overlong forms, lone surrogates) becomes U+FFFD rather than failing or being dropped,
// so a conversion always succeeds and never reads past its input.
#include <string>
#include <string_view>

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
