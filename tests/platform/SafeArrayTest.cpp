/*
 * Checks the SAFEARRAY functions through their public calls: creation, bounds, element access,
 * locking, copying and destruction. Most tests create an array, hand it to an owning pointer, then
 * put elements in and read them back by index or through the raw data. The owning pointer destroys
 * the array at scope end and expects success, so a lock left held also fails the test. For strings
 * and variants, pointer comparisons show that the array, its copy and the caller each hold
 * separate memory.
 */
#include "platform/SafeArray.h"
#include "platform/ComVariant.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// unique_ptr skips the deleter for a null pointer, so a failed creation is reported by the test's
// own ASSERT_NE and not here.
struct ArrayDeleter {
    void operator()(SAFEARRAY* psa) const { EXPECT_EQ(SafeArrayDestroy(psa), S_OK); }
};
using OwnedArray = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// One row per element type: the expected bytes per element and the exact set of feature flags.
struct ElementType {
    VARTYPE vt;
    UINT size;
    USHORT features;
};

class SafeArrayElementTypes : public testing::TestWithParam<ElementType> {};

TEST_P(SafeArrayElementTypes, KeepsTypeSizeAndFeatures) {
    const ElementType& c = GetParam();
    OwnedArray array(SafeArrayCreateVector(c.vt, 0, 3));
    ASSERT_NE(array, nullptr);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(array.get(), &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    EXPECT_EQ(SafeArrayGetElemsize(array.get()), c.size);
    // Compared for equality, not masked, so an extra flag fails as well as a missing one.
    EXPECT_EQ(array->fFeatures, c.features);
}

// Plain values carry only FADF_HAVEVARTYPE; BSTR, interface and VARIANT elements add the flag that
// names what the array must release.
INSTANTIATE_TEST_SUITE_P(
    Types, SafeArrayElementTypes,
    testing::Values(ElementType{VT_UI1, 1, FADF_HAVEVARTYPE}, ElementType{VT_I2, 2, FADF_HAVEVARTYPE},
                    ElementType{VT_BOOL, 2, FADF_HAVEVARTYPE}, ElementType{VT_I4, 4, FADF_HAVEVARTYPE},
                    ElementType{VT_R4, 4, FADF_HAVEVARTYPE}, ElementType{VT_R8, 8, FADF_HAVEVARTYPE},
                    ElementType{VT_BSTR, sizeof(BSTR), FADF_HAVEVARTYPE | FADF_BSTR},
                    ElementType{VT_UNKNOWN, sizeof(void*), FADF_HAVEVARTYPE | FADF_UNKNOWN},
                    ElementType{VT_VARIANT, sizeof(VARIANT), FADF_HAVEVARTYPE | FADF_VARIANT}));

TEST(SafeArray, TypesThatCannotBeElementsAreRefused) {
    for (VARTYPE vt : {VARTYPE{VT_EMPTY}, VARTYPE{VT_NULL}, VARTYPE{0x0FFF}, VARTYPE{VT_I4 | VT_BYREF}}) {
        EXPECT_EQ(SafeArrayCreateVector(vt, 0, 1), nullptr) << vt;
    }
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, nullptr), nullptr);
    // 0x10000 * 0x10000 is 2^32 elements, which 32-bit arithmetic would wrap to 0 and so accept as
    // a tiny array.
    const SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr) << "a size beyond 32 bits is refused, not wrapped";
}

// Four elements from lower bound 3 give the upper bound 3 + 4 - 1 = 6, so indexes 3 to 6 are
// valid.
TEST(SafeArray, VectorBoundsAndIndexChecks) {
    OwnedArray array(SafeArrayCreateVector(VT_I4, 3, 4));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array.get()), 1u);
    LONG low = 0, high = 0;
    ASSERT_EQ(SafeArrayGetLBound(array.get(), 1, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(array.get(), 1, &high), S_OK);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 6);
    // Dimensions are numbered from 1, so for a vector both 0 and 2 are out of range.
    EXPECT_EQ(SafeArrayGetLBound(array.get(), 0, &low), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(array.get(), 2, &high), DISP_E_BADINDEX);

    for (LONG i = 3; i <= 6; ++i) {
        LONG value = i * 10;
        ASSERT_EQ(SafeArrayPutElement(array.get(), &i, &value), S_OK);
    }
    for (LONG outside : {2, 7, -1}) {
        LONG value = 0;
        EXPECT_EQ(SafeArrayPutElement(array.get(), &outside, &value), DISP_E_BADINDEX) << outside;
        EXPECT_EQ(SafeArrayGetElement(array.get(), &outside, &value), DISP_E_BADINDEX) << outside;
    }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array.get(), reinterpret_cast<void**>(&data)), S_OK);
    // The raw data starts at the lower bound: data[0] is index 3 (30) and data[3] is index 6 (60).
    EXPECT_EQ(data[0], 30);
    EXPECT_EQ(data[3], 60);
    EXPECT_EQ(SafeArrayDestroy(array.get()), DISP_E_ARRAYISLOCKED) << "data access keeps the array alive";
    ASSERT_EQ(SafeArrayUnaccessData(array.get()), S_OK);
    // SafeArrayUnaccessData already gave back the only lock, so a further unlock has nothing to
    // release.
    EXPECT_EQ(SafeArrayUnlock(array.get()), E_UNEXPECTED);
}

// With no elements the upper bound is 0 + 0 - 1 = -1, below the lower bound, so even index 0 is
// refused.
TEST(SafeArray, EmptyVectorIsAnArrayNotNull) {
    OwnedArray array(SafeArrayCreateVector(VT_I4, 0, 0));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(safeArrayElementCount(array.get()), 0u);
    LONG high = 0;
    ASSERT_EQ(SafeArrayGetUBound(array.get(), 1, &high), S_OK);
    EXPECT_EQ(high, -1);
    LONG index = 0, value = 0;
    EXPECT_EQ(SafeArrayGetElement(array.get(), &index, &value), DISP_E_BADINDEX);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array.get(), &copy), S_OK);
    OwnedArray ownedCopy(copy);
    EXPECT_NE(copy, nullptr);
}

TEST(SafeArray, TwoDimensionsKeepTheirBoundsLastDimensionFirst) {
    // Dimension 1 (leftmost): 2 elements from -1; dimension 2: 3 elements from 5.
    const SAFEARRAYBOUND bounds[2] = {{2, -1}, {3, 5}};
    // Creation takes the bounds leftmost dimension first, the reverse of the order in which the
    // descriptor stores them.
    OwnedArray array(SafeArrayCreate(VT_I2, 2, bounds));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->rgsabound[0].cElements, 3u) << "the descriptor lists the rightmost dimension first";
    EXPECT_EQ(array->rgsabound[0].lLbound, 5);
    LONG low = 0, high = 0;
    ASSERT_EQ(SafeArrayGetLBound(array.get(), 1, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(array.get(), 1, &high), S_OK);
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, 0);
    ASSERT_EQ(SafeArrayGetLBound(array.get(), 2, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(array.get(), 2, &high), S_OK);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 7);
    EXPECT_EQ(safeArrayElementCount(array.get()), 6u);

    // Every index pair reaches its own element.
    for (LONG i = 5; i <= 7; ++i) {
        for (LONG j = -1; j <= 0; ++j) {
            // The index lists the rightmost dimension first, like the descriptor: i runs over
            // dimension 2 and j over dimension 1.
            const LONG index[2] = {i, j};
            // The six values differ (49, 50, 59, 60, 69, 70), and all are written before any is
            // read, so two index pairs sharing an element would show up.
            SHORT value = static_cast<SHORT>(i * 10 + j);
            ASSERT_EQ(SafeArrayPutElement(array.get(), index, &value), S_OK);
        }
    }
    for (LONG i = 5; i <= 7; ++i) {
        for (LONG j = -1; j <= 0; ++j) {
            const LONG index[2] = {i, j};
            SHORT value = 0;
            ASSERT_EQ(SafeArrayGetElement(array.get(), index, &value), S_OK);
            EXPECT_EQ(value, i * 10 + j);
        }
    }
    // 5 is valid for dimension 2, but 1 is past dimension 1's upper bound of 0; one bad index is
    // enough to refuse the call.
    const LONG outside[2] = {5, 1};
    SHORT value = 0;
    EXPECT_EQ(SafeArrayGetElement(array.get(), outside, &value), DISP_E_BADINDEX);
}

TEST(SafeArray, StringElementsAreOwnedAndCopiedDeeply) {
    OwnedArray array(SafeArrayCreateVector(VT_BSTR, 0, 2));
    ASSERT_NE(array, nullptr);
    CComBSTR first("first");
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(array.get(), &index, first.m_str), S_OK);
    ASSERT_EQ(SafeArrayPutElement(array.get(), &index, first.m_str), S_OK) << "replacing frees the old copy";
    index = 1;
    ASSERT_EQ(SafeArrayPutElement(array.get(), &index, nullptr), S_OK) << "a null BSTR is a value";

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array.get(), &copy), S_OK);
    OwnedArray ownedCopy(copy);
    index = 0;
    BSTR fromOriginal = nullptr;
    BSTR fromCopy = nullptr;
    ASSERT_EQ(SafeArrayGetElement(array.get(), &index, &fromOriginal), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copy, &index, &fromCopy), S_OK);
    // Reading a string hands out a new BSTR, neither the one put in nor one shared with the copied
    // array, so the caller frees each result.
    EXPECT_NE(fromOriginal, first.m_str);
    EXPECT_NE(fromOriginal, fromCopy);
    EXPECT_EQ(bstrToUtf8(fromCopy), "first");
    SysFreeString(fromOriginal);
    SysFreeString(fromCopy);
    index = 1;
    // The null overwrites the pointer freed above, and leaves nothing to free.
    ASSERT_EQ(SafeArrayGetElement(copy, &index, &fromCopy), S_OK);
    EXPECT_EQ(fromCopy, nullptr);
}

TEST(SafeArray, VariantElementsAreCopiedAndCleared) {
    // One element from lower bound 1, so 1 is the only valid index.
    OwnedArray array(SafeArrayCreateVector(VT_VARIANT, 1, 1));
    CComVariant value("inside");
    LONG index = 1;
    ASSERT_EQ(SafeArrayPutElement(array.get(), &index, &value), S_OK);
    CComVariant out;
    VariantClear(&out);
    ASSERT_EQ(SafeArrayGetElement(array.get(), &index, &out), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    // Distinct strings let value, out and the array each clear their own without a double free.
    EXPECT_NE(out.bstrVal, value.bstrVal);
    EXPECT_EQ(bstrToUtf8(out.bstrVal), "inside");
}
} // namespace
