// A C string argument becomes the same BSTR whether it is laid out in the argument or allocated.
#include <gtest/gtest.h>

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

} // namespace
} // namespace ivic
