/*
 * Checks how VARIANT values are converted, copied and cleared, and who owns the strings and arrays
 * inside them. Small builders make source values, a table pairs each with a target type, a result
 * code and an expected text, and one parameterised test runs every row twice: into a separate
 * destination, then in place. Results are compared as text that names the type as well as the
 * value, so a right number under a wrong type still fails. Two further tests build by-reference
 * values by hand, the second also following copies and a locked array through to their release.
 */
#include "platform/ComVariant.h"
#include "platform/SafeArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {
// Starts from an empty variant, so overwriting the tag loses nothing. The callback must fill the
// union member that belongs to the tag, because the destructor later releases the content by that
// tag.
CComVariant typed(VARTYPE vt, std::function<void(VARIANT&)> fill) {
    CComVariant v;
    v.vt = vt;
    fill(v);
    return v;
}

CComVariant i4(LONG x) {
    return CComVariant(x, VT_I4);
}
CComVariant i2(SHORT x) {
    return CComVariant(x);
}
CComVariant r8(double x) {
    return CComVariant(x);
}
CComVariant text(const char* x) {
    return CComVariant(x);
}
// A VARIANT true is -1, all bits set, which is why the rows from true to a number expect i4:-1 and
// r8:-1.000000.
CComVariant boolean(bool x) {
    return CComVariant(x);
}
CComVariant ui8(ULONGLONG x) {
    return typed(VT_UI8, [x](VARIANT& v) { v.ullVal = x; });
}
// VT_NULL has no payload, so there is nothing to fill in. It is not the same as VT_EMPTY: the
// table expects empty to convert to 0, but null to be refused.
CComVariant null() {
    return typed(VT_NULL, [](VARIANT&) {});
}

// The value of a scalar VARIANT as text, to compare results of any type in one table.
std::string show(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "empty";
    case VT_I1:
        // The character type is promoted to int here, so 65 prints as 65 and not as a letter.
        return "i1:" + std::to_string(v.cVal);
    case VT_UI1:
        return "ui1:" + std::to_string(v.bVal);
    case VT_I2:
        return "i2:" + std::to_string(v.iVal);
    case VT_UI2:
        return "ui2:" + std::to_string(v.uiVal);
    case VT_I4:
        return "i4:" + std::to_string(v.lVal);
    case VT_UI4:
        return "ui4:" + std::to_string(v.ulVal);
    case VT_I8:
        return "i8:" + std::to_string(v.llVal);
    case VT_UI8:
        return "ui8:" + std::to_string(v.ullVal);
    case VT_R4:
        // std::to_string writes six decimals, so 1.5 becomes r4:1.500000; differences smaller than
        // that do not show.
        return "r4:" + std::to_string(v.fltVal);
    case VT_R8:
        return "r8:" + std::to_string(v.dblVal);
    case VT_BOOL:
        // Prints the raw value, so a conversion that stored 1 for true would not match bool:-1.
        return "bool:" + std::to_string(v.boolVal);
    case VT_BSTR:
        // Keeps a null string apart from an empty one: the row from empty to text expects "bstr:"
        // and would fail on a null pointer.
        return v.bstrVal == nullptr ? "bstr:(null)" : "bstr:" + bstrToUtf8(v.bstrVal);
    // Other types show their tag only, for example vt1 for VT_NULL; a change to their content
    // would go unnoticed.
    default:
        return "vt" + std::to_string(v.vt);
    }
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct Change {
    const char* name;
    // A function rather than a value, so that each run builds a fresh source that it may convert
    // in place.
    std::function<CComVariant()> source;
    VARTYPE target;
    HRESULT hr;
    std::string expected; // the result on success, as show() writes it
};

class VariantChangeTypeMatrix : public testing::TestWithParam<Change> {};

TEST_P(VariantChangeTypeMatrix, ConvertsExactlyOrFailsWithTheComCode) {
    const Change& c = GetParam();
    CComVariant source = c.source();
    const std::string before = show(source);
    // A known value to detect writes: after a failed change it must still read i4:123.
    CComVariant dest(123);
    EXPECT_EQ(VariantChangeType(&dest, &source, 0, c.target), c.hr);
    if (SUCCEEDED(c.hr)) {
        EXPECT_EQ(dest.vt, c.target);
        EXPECT_EQ(show(dest), c.expected);
    } else {
        EXPECT_EQ(show(dest), "i4:123") << "a failed change leaves the destination as it was";
    }
    // Has to come before the in-place change below, which overwrites the source.
    EXPECT_EQ(show(source), before) << "the source is not touched";

    // The same change in place.
    const HRESULT inPlace = source.ChangeType(c.target);
    EXPECT_EQ(inPlace, c.hr);
    // After a failed change in place only the code is checked, not what the variant then holds.
    if (SUCCEEDED(c.hr)) {
        EXPECT_EQ(show(source), c.expected);
    }
}

// Halves round to the even neighbour, from numbers and from text: 2.5 gives 2, 3.5 gives 4. Range
// depends on the target: 3e9 is above 2147483647 and overflows VT_I4, but fits VT_UI4, whose limit
// is 4294967295. NaN counts as overflow, while text that is not wholly a number, the empty string
// included, is a type mismatch. Rows that fail leave the expected text empty, as it is not read.
INSTANTIATE_TEST_SUITE_P(
    Matrix, VariantChangeTypeMatrix,
    testing::Values(Change{"I4ToBstr", [] { return i4(-42); }, VT_BSTR, S_OK, "bstr:-42"},
                    Change{"BstrToI4", [] { return text(" 17 "); }, VT_I4, S_OK, "i4:17"},
                    Change{"BstrPlusToI4", [] { return text("+5"); }, VT_I4, S_OK, "i4:5"},
                    Change{"BstrRealToR8", [] { return text("1.5"); }, VT_R8, S_OK, "r8:1.500000"},
                    Change{"BstrRealToI4Rounds", [] { return text("2.5"); }, VT_I4, S_OK, "i4:2"},
                    Change{"BstrWordToI4", [] { return text("abc"); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
                    Change{"BstrTrailingJunk", [] { return text("12x"); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
                    Change{"EmptyBstrToI4", [] { return text(""); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
                    Change{"BstrTooBigForI4", [] { return text("99999999999"); }, VT_I4, DISP_E_OVERFLOW, ""},
                    Change{"BstrTooBigForR8", [] { return text("1e400"); }, VT_R8, DISP_E_OVERFLOW, ""},
                    Change{"BstrTrueToBool", [] { return text("True"); }, VT_BOOL, S_OK, "bool:-1"},
                    Change{"BstrFalseToBool", [] { return text("false"); }, VT_BOOL, S_OK, "bool:0"},
                    Change{"BstrNumberToBool", [] { return text("2"); }, VT_BOOL, S_OK, "bool:-1"},
                    Change{"BstrZeroToBool", [] { return text("0"); }, VT_BOOL, S_OK, "bool:0"},
                    Change{"BstrWordToBool", [] { return text("yes"); }, VT_BOOL, DISP_E_TYPEMISMATCH, ""},
                    Change{"R8HalfToEven", [] { return r8(2.5); }, VT_I4, S_OK, "i4:2"},
                    Change{"R8HalfToEvenUp", [] { return r8(3.5); }, VT_I4, S_OK, "i4:4"},
                    Change{"R8NegativeHalf", [] { return r8(-2.5); }, VT_I4, S_OK, "i4:-2"},
                    Change{"R8TooBigForI4", [] { return r8(3e9); }, VT_I4, DISP_E_OVERFLOW, ""},
                    Change{"R8FitsUi4", [] { return r8(3e9); }, VT_UI4, S_OK, "ui4:3000000000"},
                    Change{"R8NanToI4", [] { return r8(std::nan("")); }, VT_I4, DISP_E_OVERFLOW, ""},
                    Change{"R8TooBigForR4", [] { return r8(1e39); }, VT_R4, DISP_E_OVERFLOW, ""},
                    Change{"R8ToBstr", [] { return r8(1.5); }, VT_BSTR, S_OK, "bstr:1.5"},
                    Change{"R8ToBool", [] { return r8(0.25); }, VT_BOOL, S_OK, "bool:-1"},
                    Change{"NegativeToUi4", [] { return i4(-1); }, VT_UI4, DISP_E_OVERFLOW, ""},
                    Change{"I4TooBigForI2", [] { return i4(70000); }, VT_I2, DISP_E_OVERFLOW, ""},
                    Change{"I4FitsI2", [] { return i4(-32768); }, VT_I2, S_OK, "i2:-32768"},
                    Change{"I4TooBigForUi1", [] { return i4(256); }, VT_UI1, DISP_E_OVERFLOW, ""},
                    Change{"Ui8MaxToI8", [] { return ui8(std::numeric_limits<ULONGLONG>::max()); }, VT_I8,
                           DISP_E_OVERFLOW, ""},
                    Change{"Ui8MaxToBstr", [] { return ui8(std::numeric_limits<ULONGLONG>::max()); }, VT_BSTR,
                           S_OK, "bstr:18446744073709551615"},
                    Change{"BoolToI4", [] { return boolean(true); }, VT_I4, S_OK, "i4:-1"},
                    Change{"BoolToR8", [] { return boolean(true); }, VT_R8, S_OK, "r8:-1.000000"},
                    Change{"BoolToBstr", [] { return boolean(false); }, VT_BSTR, S_OK, "bstr:False"},
                    Change{"I2MinusOneToBool", [] { return i2(-1); }, VT_BOOL, S_OK, "bool:-1"},
                    Change{"EmptyToI4", [] { return CComVariant(); }, VT_I4, S_OK, "i4:0"},
                    Change{"EmptyToBstr", [] { return CComVariant(); }, VT_BSTR, S_OK, "bstr:"},
                    Change{"EmptyToBool", [] { return CComVariant(); }, VT_BOOL, S_OK, "bool:0"},
                    Change{"AnythingToEmpty", [] { return text("x"); }, VT_EMPTY, S_OK, "empty"},
                    Change{"NullToI4", [] { return null(); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
                    Change{"I4ToArray", [] { return i4(1); }, VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, ""},
                    Change{"I4ToUnknown", [] { return i4(1); }, VT_UNKNOWN, DISP_E_TYPEMISMATCH, ""},
                    Change{"UnknownTarget", [] { return i4(1); }, 0x0FFF, DISP_E_BADVARTYPE, ""},
                    Change{"SameType", [] { return text("same"); }, VT_BSTR, S_OK, "bstr:same"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VariantChangeType, ReadsByReferenceSources) {
    LONG value = 7;
    // A plain VARIANT has no destructor, so nothing tries to release the caller's variables it
    // points to.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &value;
    CComVariant dest;
    ASSERT_EQ(VariantChangeType(&dest, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(show(dest), "bstr:7");

    BSTR owned = SysAllocString(u"12");
    // The tag can be replaced without clearing first, since a by-reference value owns nothing.
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &owned;
    // The destination still holds the string "7" from the first change, so this also replaces a
    // string with a number.
    ASSERT_EQ(VariantChangeType(&dest, &ref, 0, VT_I2), S_OK);
    EXPECT_EQ(show(dest), "i2:12");
    EXPECT_EQ(bstrView(owned), u"12") << "the referenced string stays the caller's";
    SysFreeString(owned);
    EXPECT_EQ(VariantChangeType(&dest, &ref, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyIsDeepAndClearFreesWhatItOwns) {
    CComVariant original("text");
    CComVariant copy(original);
    ASSERT_EQ(copy.vt, VT_BSTR);
    // Each variant frees its own string when it is destroyed; a shared pointer would be freed
    // twice.
    EXPECT_NE(copy.bstrVal, original.bstrVal);
    EXPECT_EQ(bstrToUtf8(copy.bstrVal), "text");

    SAFEARRAY* values = SafeArrayCreateVector(VT_I4, 0, 2);
    CComVariant array;
    array.vt = VT_ARRAY | VT_I4;
    // From here the variant owns the array, so the test never destroys it directly.
    array.parray = values;
    CComVariant arrayCopy(array);
    EXPECT_NE(arrayCopy.parray, values);
    EXPECT_EQ(safeArrayElementCount(arrayCopy.parray), 2u);

    // A locked array is not freed by clear, and the VARIANT keeps it.
    ASSERT_EQ(SafeArrayLock(values), S_OK);
    EXPECT_EQ(array.Clear(), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(array.parray, values);
    ASSERT_EQ(SafeArrayUnlock(values), S_OK);
    // This frees the array, so the raw pointer must not be used afterwards.
    EXPECT_EQ(array.Clear(), S_OK);
    EXPECT_EQ(array.vt, VT_EMPTY);

    // A by-reference copy shares the target; VariantCopyInd copies the value behind it.
    BSTR owned = SysAllocString(u"shared");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &owned;
    CComVariant shallow;
    ASSERT_EQ(VariantCopy(&shallow, &ref), S_OK);
    // Both hold the address of the same local variable, not two strings with equal text.
    EXPECT_EQ(shallow.pbstrVal, &owned);
    CComVariant deep;
    ASSERT_EQ(VariantCopyInd(&deep, &ref), S_OK);
    // The tag has lost its VT_BYREF flag: the copy now owns a string of its own.
    ASSERT_EQ(deep.vt, VT_BSTR);
    EXPECT_NE(deep.bstrVal, owned);
    EXPECT_EQ(bstrToUtf8(deep.bstrVal), "shared");
    shallow.Clear(); // must not free the caller's string
    EXPECT_EQ(bstrView(owned), u"shared");
    // The test allocated this string and frees it itself, as neither by-reference variant owns it.
    SysFreeString(owned);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x0FFF;
    EXPECT_EQ(VariantCopy(&deep, &bad), DISP_E_BADVARTYPE);
    // The destination holds "shared" from the earlier copy, so a copy that cleared it before
    // checking the source type would show here as VT_EMPTY.
    EXPECT_EQ(deep.vt, VT_BSTR) << "a failed copy leaves the destination";
}
} // namespace
