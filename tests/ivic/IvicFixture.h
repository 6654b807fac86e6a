#pragma once
// Sessions over the fake driver object: the fixture hands the bridge a factory of fakes and keeps
// the last one made, so that a test can script it and look at what it was asked.
#include <gtest/gtest.h>
#include <string>

#include "FakeDriver.h"
#include <memory>

namespace ivic::test {

// The open functions take the resource name as a ViRsrc (ViChar*), as the IVI prototypes give it,
// and only read it: a literal may be handed over.
inline ViRsrc rsrc(const char* name) {
    return const_cast<ViRsrc>(name);
}
inline const ViRsrc kSim = rsrc("SIM");

class IvicSession : public ::testing::Test {
protected:
    void SetUp() override {
        driverClass = std::make_unique<DriverClassRegistration>([this] {
            auto* fake = new FakeDriver;
            fake->initializeResult = nextInitializeResult;
            last = fake;
            return static_cast<IUnknown*>(static_cast<IIviDriver*>(fake));
        });
        ZeltoSwitch_ClearError(VI_NULL);
    }
    void TearDown() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
        driverClass.reset();
        EXPECT_EQ(FakeDriver::alive.load(), 0) << "a driver object outlived its session";
    }

    ViSession open(const char* options = "Simulate=true") {
        EXPECT_EQ(ZeltoSwitch_InitWithOptions(kSim, VI_TRUE, VI_FALSE, options, &vi), VI_SUCCESS);
        return vi;
    }

    // The session's error record.
    std::pair<ViStatus, std::string> error(ViSession session) {
        ViStatus code = 0;
        char text[512] = "";
        ZeltoSwitch_GetError(session, &code, sizeof text, text);
        return {code, text};
    }

    std::unique_ptr<DriverClassRegistration> driverClass;
    ViSession vi = VI_NULL;
    FakeDriver* last = nullptr;
    HRESULT nextInitializeResult = S_OK;
};

} // namespace ivic::test
