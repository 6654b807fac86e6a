/*
 * Gives each test its own driver object, which it can open on simulated cards and reach through
 * its COM interfaces. The constructor points ZeltoLibs at the test data before creating the
 * object, and the destructor closes any open session before dropping the fixture's reference.
 */
#pragma once
// A driver object made as the class factory makes it, opened on simulated test cards.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "driver/object/ZeltoSwitch.h"
#include "framework/support/ErrorInfoReader.h"

namespace drvtest {

inline CComBSTR bstr(const char* text) {
    return CComBSTR{std::string_view(text)};
}

inline const char* kMuxSetup = "Simulate=true, DriverSetup=slots=(1=mux)";

struct DriverFixture : ::testing::Test {
    DriverFixture() {
        ::setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
        CComObject<ZeltoSwitch>* made = nullptr;
        EXPECT_EQ(CComObject<ZeltoSwitch>::CreateInstance(&made), S_OK);
        driver = made;
        // This reference belongs to the fixture and is paired with the Release in the destructor.
        driver->AddRef();
    }
    ~DriverFixture() override {
        // Tests may leave the session open, close it themselves or never open one.
        if (driver->IsInitialized()) root()->Close();
        driver->Release();
    }
    IZeltoSwitch* root() { return driver; }
    HRESULT open(const char* options = kMuxSetup, const char* resource = "sim") {
        CComBSTR name{std::string_view(resource)};
        CComBSTR opts{std::string_view(options)};
        return root()->Initialize(name, VARIANT_FALSE, VARIANT_FALSE, opts);
    }
    template <class I> CComPtr<I> as() {
        CComPtr<I> out;
        // QueryInterface stores an already counted reference in out.p, which the returned CComPtr
        // later releases.
        EXPECT_EQ(
            static_cast<framework::CNode*>(driver)->QueryInterface(I::iid, reinterpret_cast<void**>(&out.p)),
            S_OK);
        return out;
    }
    // The text of a BSTR output, freeing it.
    static std::string take(BSTR& text) {
        std::string out = bstrToUtf8(text);
        SysFreeString(text);
        text = nullptr;
        return out;
    }

    CComObject<ZeltoSwitch>* driver = nullptr;
};

} // namespace drvtest
