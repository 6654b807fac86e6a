/*
 * These tests check the text forms of a GUID: parsing at compile time and at run time, formatting
 * in upper case with braces, and the UTF-16 calls CLSIDFromString and StringFromGUID2. Bad text
 * must be refused without touching the output.
 */
#include "platform/Guid.h"
#include "platform/ErrorInfo.h"
#include "platform/Unknown.h"

#include <gtest/gtest.h>

namespace {
constexpr GUID kSample = makeGuid("{12345678-9ABC-DEF0-0123-456789ABCDEF}");

// The last two groups fill Data4 byte by byte in the order written, so 0123 gives 0x01 first and
// the final EF lands in Data4[7].
TEST(Guid, TextFormRoundTripsInRegistryForm) {
    EXPECT_EQ(kSample.Data1, 0x12345678u);
    EXPECT_EQ(kSample.Data2, 0x9ABC);
    EXPECT_EQ(kSample.Data3, 0xDEF0);
    EXPECT_EQ(kSample.Data4[0], 0x01);
    EXPECT_EQ(kSample.Data4[7], 0xEF);
    EXPECT_EQ(guidToString(kSample), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    EXPECT_EQ(guidFromString("12345678-9abc-def0-0123-456789abcdef"), kSample)
        << "braces and case are optional";
    EXPECT_EQ(guidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(guidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_NE(kSample, GUID_NULL);
    EXPECT_TRUE(IsEqualGUID(GUID{}, GUID_NULL));
}

// The rows cover an unclosed brace, one digit too few or too many, a digit in place of a hyphen, a
// non-hex letter and a wrong closing bracket.
TEST(Guid, MalformedTextIsRefused) {
    for (const char* text :
         {"", "{12345678-9ABC-DEF0-0123-456789ABCDEF", "12345678-9ABC-DEF0-0123-456789ABCDE",
          "12345678-9ABC-DEF0-0123-456789ABCDEFF", "1234567809ABC-DEF0-0123-456789ABCDEF",
          "12345678-9ABC-DEF0-0123-456789ABCDEG", "{12345678-9ABC-DEF0-0123-456789ABCDEF)"}) {
        EXPECT_FALSE(guidFromString(text).has_value()) << text;
    }
    CLSID out = kSample;
    EXPECT_EQ(CLSIDFromString(u"not a guid", &out), CO_E_CLASSSTRING);
    EXPECT_EQ(out, kSample) << "a refused text leaves the output alone";
    EXPECT_EQ(CLSIDFromString(u"{DF0B3D60-548F-101B-8E65-08002B2BD119}", &out), S_OK);
    EXPECT_EQ(out, IID_ISupportErrorInfo);
}

TEST(Guid, StringFromGuid2NeedsRoomForTheNul) {
    OLECHAR buffer[39];
    // The text has 36 characters plus two braces, so with the NUL it needs 39 units. With 38 the
    // call returns 0; on success the result counts the NUL.
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
    ASSERT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
}
} // namespace
