/*
 * These tests pin down how text moves between UTF-8, UTF-16 and BSTR. Each parameterised row
 * becomes a named test of its own. The conversion tests run valid text both ways and expect U+FFFD
 * for broken input. The BSTR tests check that null differs from empty, that the stored length
 * rather than the first NUL bounds the text, and who must free a string after each allocation or
 * hand-over.
 */
#include "platform/Bstr.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct RoundTrip {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class BstrRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The length is counted in UTF-16 units, not characters: "a", U+1F600 and "z" take six UTF-8 bytes
// but four units, so SysStringLen gives 4 and SysStringByteLen 8.
TEST_P(BstrRoundTrip, Utf8ToBstrAndBackKeepsEveryCharacter) {
    const RoundTrip& c = GetParam();
    CComBSTR text(c.utf8);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.view(), c.utf16);
    EXPECT_EQ(SysStringLen(text), c.utf16.size());
    EXPECT_EQ(SysStringByteLen(text), c.utf16.size() * 2);
    EXPECT_EQ(text.m_str[text.Length()], u'\0') << "a BSTR ends with a NUL after its length";
    EXPECT_EQ(text.toUtf8(), c.utf8);
}

// The Latin literal is split before "e" because that letter is a hex digit and would otherwise
// extend the \x9F escape. EmbeddedNul passes its length of 5, since construction from a plain
// literal would stop at the NUL after "ab".
INSTANTIATE_TEST_SUITE_P(
    Texts, BstrRoundTrip,
    testing::Values(RoundTrip{"Empty", "", u""}, RoundTrip{"Ascii", "Connect ch1", u"Connect ch1"},
                    RoundTrip{"Latin",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e",
                              u"Gr\u00FC\u00DFe"},
                    RoundTrip{"ThreeByte", "\xE2\x82\xAC\xE6\x97\xA5", u"\u20AC\u65E5"},
                    RoundTrip{"SurrogatePair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
                    RoundTrip{"LastScalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    RoundTrip{"EmbeddedNul", std::string("ab\0cd", 5), std::u16string(u"ab\0cd", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

struct Malformed {
    const char* name;
    std::string utf8;
    std::u16string expected;
};

class Utf8Malformed : public testing::TestWithParam<Malformed> {};

TEST_P(Utf8Malformed, BecomesReplacementCharacter) {
    EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().expected);
}

// A cut-off sequence becomes one U+FFFD, and the character after it survives: E2 82 followed by
// "z" gives U+FFFD and "z". C0 can never start a sequence, so C0 80 gives two replacements, while
// the three bytes E0 80 80 are expected to give just one.
INSTANTIATE_TEST_SUITE_P(Inputs, Utf8Malformed,
                         testing::Values(Malformed{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                                         Malformed{"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
                                         Malformed{"TruncatedBeforeAscii", "\xE2\x82z", u"\uFFFDz"},
                                         Malformed{"Overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
                                         Malformed{"OverlongThreeByte", "\xE0\x80\x80", u"\uFFFD"},
                                         Malformed{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                                         Malformed{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"},
                                         Malformed{"InvalidLead", "\xFF", u"\uFFFD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xD800')), replacement);
    // A low surrogate with no high one before it is replaced by itself; its neighbours "a" and "b"
    // stay.
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', u'\xDC00', u'b'}), "a" + replacement + "b");
    // The unit after an unpaired high surrogate must not be swallowed as its second half, so "x"
    // still comes out.
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'\xD83D', u'x'}), replacement + "x");
    // A high surrogate at the very end must not read past the text.
    EXPECT_EQ(utf16ToUtf8(std::u16string_view(u"\xD83D\xDE00", 1)), replacement);
}

TEST(Bstr, NullIsNotEmpty) {
    CComBSTR null;
    CComBSTR empty("");
    EXPECT_TRUE(null.IsNull());
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(SysStringLen(null), 0u);
    EXPECT_EQ(SysStringLen(empty), 0u);
    // Both have length 0, so a comparison by length or content alone would call them equal.
    EXPECT_FALSE(null == empty);
    EXPECT_EQ(CComBSTR(null).m_str, nullptr) << "a copy of null stays null";
    EXPECT_NE(CComBSTR(empty).m_str, nullptr) << "a copy of empty stays allocated";
    EXPECT_EQ(bstrToUtf8(nullptr), "");
    EXPECT_EQ(bstrToAnsiText(nullptr), "");
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, CoreTextIsCutAtFirstNulButTheBstrKeepsAll) {
    // The explicit 7 counts the NUL in the middle; a view made from the bare literal would end
    // after "ch1".
    CComBSTR text(std::u16string_view(u"ch1\0ch2", 7));
    EXPECT_EQ(text.Length(), 7u);
    EXPECT_EQ(bstrToAnsiText(text), "ch1");
    EXPECT_EQ(bstrToUtf8(text), std::string("ch1\0ch2", 7));
    CComBSTR copy = text;
    EXPECT_EQ(copy.Length(), 7u) << "copies keep embedded NULs";
}

TEST(Bstr, CoreTextOfAsciiAndOtherTextsAlike) {
    struct Case {
        std::u16string_view wide;
        std::string narrow;
    };
    // The cut at the first NUL must hold whether the non-ASCII character stands before or after
    // it. The last row sits on the edge of one-byte UTF-8: 0x7F stays one byte, 0x80 becomes C2
    // 80.
    const Case cases[] = {
        {u"", ""},
        {u"R1", "R1"},
        {std::u16string_view(u"\0R1", 3), ""},
        {u"K\u00e9", "K\xc3\xa9"},
        {std::u16string_view(u"C1\0\u00e9", 4), "C1"},
        {std::u16string_view(u"\u00e9\0C1", 4), "\xc3\xa9"},
        {u"a\U0001F600b", "a\xf0\x9f\x98\x80"
                          "b"},
        {u"\x7f\x80", "\x7f\xc2\x80"},
    };
    for (const Case& c : cases) {
        CComBSTR text(c.wide);
        // On failure the message shows the whole text, including what follows a NUL.
        EXPECT_EQ(bstrToAnsiText(text), c.narrow) << bstrToUtf8(text);
    }
}

TEST(Bstr, AllocationFormsAndReallocation) {
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(bstrView(zeros), std::u16string(3, u'\0'));
    SysFreeString(zeros);

    // An odd byte count is kept exactly, while the length in units rounds down: 3 bytes are 1
    // whole unit.
    BSTR odd = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    EXPECT_EQ(SysStringLen(odd), 1u);
    SysFreeString(odd);

    // Reallocating from a part of itself must read the old text before freeing it.
    BSTR text = SysAllocString(u"switch");
    // Offset 2 in "switch" is the "i", so three units from there give "itc". The call also updates
    // the variable, as the old pointer is no longer valid.
    ASSERT_TRUE(SysReAllocStringLen(&text, text + 2, 3));
    EXPECT_EQ(bstrView(text), u"itc");
    // A null source leaves the variable null, so there is no string left to free here.
    ASSERT_TRUE(SysReAllocString(&text, nullptr));
    EXPECT_EQ(text, nullptr);
    SysFreeString(nullptr);
}

TEST(Bstr, OwnerHandsOutAndTakesBack) {
    CComBSTR owner("relay");
    // After Detach the caller owns the string and the owner holds null; Attach hands the same
    // allocation back, so it is freed once.
    BSTR taken = owner.Detach();
    EXPECT_TRUE(owner.IsNull());
    owner.Attach(taken);
    EXPECT_EQ(owner.toUtf8(), "relay");
    BSTR copy = nullptr;
    // CopyTo makes a separate allocation that belongs to the caller, hence the SysFreeString
    // below.
    ASSERT_EQ(owner.CopyTo(&copy), S_OK);
    EXPECT_NE(copy, owner.m_str);
    SysFreeString(copy);
    EXPECT_EQ(owner.CopyTo(nullptr), E_POINTER);
    // Taking the address for an out parameter frees what was held.
    BSTR* slot = &owner;
    // The slot points at the owner's own member, so a string stored through it is owned, and later
    // freed, by the owner.
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"new");
    EXPECT_EQ(owner.toUtf8(), "new");
    // Self-assignment keeps the text; the alias keeps the compiler from flagging the intent.
    CComBSTR& alias = owner;
    owner = alias;
    EXPECT_EQ(owner.toUtf8(), "new");
}
} // namespace
