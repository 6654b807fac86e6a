// The emergency stop beside a waiting thread on the C functions: ZeltoSwitch_Disable,
// ZeltoSwitch_AbortScan, ZeltoSwitch_reset and ZeltoSwitch_ResetWithDefaults from a second thread while the first is in
// ZeltoSwitch_WaitForScanComplete on the same session (support/StopBesideWait.h).
#include <gtest/gtest.h>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/SessionCardsFixture.h"
#include "support/StopBesideWait.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using stopwait::Stop;

class CFace final : public stopwait::Face {
public:
    ~CFace() override { close(); }
    std::int32_t open(const std::string& resource) override {
        close();
        std::string name = resource;
        return ZeltoSwitch_InitWithOptions(name.data(), VI_FALSE, VI_FALSE, "", &vi_);
    }
    std::int32_t startTriggeredScan(const std::string& list) override {
        if (ViStatus s = ZeltoSwitch_ConfigureScanTriggerEx(vi_, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                            ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE);
            s != VI_SUCCESS)
            return s;
        if (ViStatus s = ZeltoSwitch_ConfigureScanList(vi_, list.c_str(), IVISWTCH_VAL_BREAK_BEFORE_MAKE);
            s != VI_SUCCESS)
            return s;
        return ZeltoSwitch_InitiateScan(vi_);
    }
    std::int32_t wait(std::int32_t maxTimeMilliseconds) override {
        return ZeltoSwitch_WaitForScanComplete(vi_, maxTimeMilliseconds);
    }
    std::int32_t stop(Stop stop) override {
        switch (stop) {
        case Stop::Disable:
            return ZeltoSwitch_Disable(vi_);
        case Stop::Abort:
            return ZeltoSwitch_AbortScan(vi_);
        case Stop::Reset:
            return ZeltoSwitch_reset(vi_);
        case Stop::ResetWithDefaults:
            return ZeltoSwitch_ResetWithDefaults(vi_);
        }
        return -1;
    }
    std::int32_t query() override {
        ViBoolean scanning = VI_FALSE;
        return ZeltoSwitch_IsScanning(vi_, &scanning);
    }
    void close() override {
        if (vi_ != VI_NULL) ZeltoSwitch_close(vi_);
        vi_ = VI_NULL;
    }
    std::string lastError() override { return sessioncards::lastError(vi_); }

private:
    ViSession vi_ = VI_NULL;
};

class StopBesideWaitEmulatorTest : public ::testing::TestWithParam<stopwait::Form> {
protected:
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
};

TEST_P(StopBesideWaitEmulatorTest, EachStopReachesTheCardAndEndsTheWait) {
    CFace face;
    stopwait::runStopsBesideWaits(GetParam(), loadingtest::testDefinition("matrix.dcf"), face);
}

INSTANTIATE_TEST_SUITE_P(Forms, StopBesideWaitEmulatorTest,
                         ::testing::Values(stopwait::Form{"ObjectProtocol", false, ""},
                                           stopwait::Form{"Tarlo", true, "127.0.95.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
