// A C string argument becomes the same BSTR whether it is laid out in the argument or allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ivic/bridge/StringMarshal.h"

namespace ivic {
namespace {

struct ArgumentCase {
    const char* label;
    std::string text;
};

class BstrArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(BstrArguments, MatchTheConvertedText) {
    const std::string& text = GetParam().text;
    BstrArg argument(text.c_str());
    CComBSTR expected(text);
    const BSTR made = argument;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(SysStringLen(made), expected.Length());
    EXPECT_EQ(SysStringByteLen(made), SysStringByteLen(expected));
    EXPECT_EQ(bstrView(made), expected.view());
    EXPECT_EQ(made[SysStringLen(made)], u'\0') << "a NUL follows the characters";
    EXPECT_EQ(bstrToUtf8(made), bstrToUtf8(expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, BstrArguments,
                         ::testing::Values(ArgumentCase{"empty", ""}, ArgumentCase{"channel", "R1"},
                                           ArgumentCase{"longest_inline", std::string(62, 'c')},
                                           ArgumentCase{"one_beyond", std::string(63, 'c')},
                                           ArgumentCase{"long", std::string(1000, 'x')},
                                           ArgumentCase{"non_ascii", "K\xC3\xA4"
                                                                     "1"},
                                           ArgumentCase{"malformed", "R\xFF"
                                                                     "1"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BstrArgument, NullStaysNull) {
    BstrArg argument(nullptr);
    EXPECT_EQ(static_cast<BSTR>(argument), nullptr);
}

// The copy of a COM text into a caller's buffer reads as the converted text cut at its first NUL,
// however the text is made up.
TEST(BstrOut, CopiesTheConvertedTextCutAtItsFirstNul) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    const Case cases[] = {{u"R1", "R1"},
                          {u"K\u00e41", "K\xC3\xA4"
                                        "1"},
                          {std::u16string(u"ab\0cd", 5), "ab"},
                          {std::u16string(300, u'z'), std::string(300, 'z')},
                          {u"", ""}};
    for (const Case& c : cases) {
        CComBSTR text(std::u16string_view(c.text));
        char buffer[512] = "untouched";
        EXPECT_EQ(copyBstrOut(text, sizeof buffer, buffer), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(copyBstrOut(text, 0, nullptr), static_cast<ViInt32>(c.expected.size() + 1));
        if (!c.expected.empty()) {
            EXPECT_EQ(copyBstrOut(text, 2, buffer), static_cast<ViInt32>(c.expected.size() + 1));
            EXPECT_EQ(std::string(buffer), c.expected.substr(0, 1));
        }
    }
    char buffer[4] = "xyz";
    EXPECT_EQ(copyBstrOut(nullptr, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

// Around the buffer sizes where a text fits or is cut, the copy follows the string-out rule and
// writes nothing beyond what it returns, whether the text holds ASCII units only or others after an
// ASCII start.
TEST(BstrOut, FollowsTheRuleAtTheEdgesOfTheBuffer) {
    struct Case {
        const char* label;
        std::u16string text;
        ViInt32 size;
        ViInt32 result;
        std::string written; // the NUL included
    };
    const std::string umlautText = "abc\xC3\xA4"; // five bytes from four units
    const Case cases[] = {
        {"fits exactly", u"abcd", 5, 0, std::string("abcd\0", 5)},
        {"one short", u"abcd", 4, 5, std::string("abc\0", 4)},
        {"room guaranteed", u"abcd", -1, 0, std::string("abcd\0", 5)},
        {"cut at a NUL", std::u16string(u"ab\0cd", 5), 6, 0, std::string("ab\0", 3)},
        {"non-ASCII fits", u"abc\u00e4", 6, 0, umlautText + '\0'},
        {"non-ASCII room for the units only", u"abc\u00e4", 5, 6, umlautText.substr(0, 4) + '\0'},
        {"non-ASCII room guaranteed", u"abc\u00e4", -1, 0, umlautText + '\0'},
        {"one byte", u"abcd", 1, 5, std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CComBSTR text(std::u16string_view(c.text));
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(copyBstrOut(text, c.size, buffer), c.result);
        EXPECT_EQ(std::string(buffer, c.written.size()), c.written);
        EXPECT_EQ(buffer[c.written.size()], '#') << "nothing is written past the NUL";
    }
}

// Texts are narrowed several units at a time: a NUL or a unit beyond ASCII at any place of any
// length ends the plain copy at that very unit, into a buffer with room or into the stack first.
TEST(BstrOut, FindsEveryStopperWhereverItStands) {
    struct Stopper {
        char16_t unit;
        std::string utf8; // empty: the text ends there
    };
    const Stopper stoppers[] = {
        {u'\0', ""}, {u'\u00e4', "\xC3\xA4"}, {u'\u0100', "\xC4\x80"}, {u'\uff80', "\xEF\xBE\x80"}};
    for (std::size_t length = 1; length <= 10; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const Stopper& stopper : stoppers) {
                std::u16string text(length, u'a');
                std::string expected(length, 'a');
                for (std::size_t i = 0; i < length; ++i)
                    text[i] = expected[i] = static_cast<char>('a' + i);
                text[at] = stopper.unit;
                expected = stopper.utf8.empty()
                               ? expected.substr(0, at)
                               : expected.substr(0, at) + stopper.utf8 + expected.substr(at + 1);
                SCOPED_TRACE(testing::Message() << "length " << length << ", stopper at " << at << ", unit "
                                                << static_cast<int>(stopper.unit));
                const CComBSTR bstr{std::u16string_view(text)};
                char roomy[32];
                EXPECT_EQ(copyBstrOut(bstr, sizeof roomy, roomy), 0);
                EXPECT_EQ(std::string(roomy), expected);
                EXPECT_EQ(copyBstrOut(bstr, 0, nullptr), static_cast<ViInt32>(expected.size() + 1));
            }
        }
    }
}

} // namespace
} // namespace ivic
