// The emergency stop beside a waiting thread on the C functions: ZeltoSwitch_Disable,
// ZeltoSwitch_AbortScan, ZeltoSwitch_reset and ZeltoSwitch_ResetWithDefaults from a second thread while the
// first is in ZeltoSwitch_WaitForScanComplete on the same session (support/StopBesideWait.h).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/SessionCardsFixture.h"
#include "support/StopBesideWait.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using stopwait::Stop;

// Adapter through which the shared stop-beside-wait run reaches the C functions. It holds one
// session at a time and hands back each call's status unchanged for the run to judge. The handle
// is a plain member that open and close rewrite without a lock, so neither may run while another
// thread is still inside wait or stop; those two only read it and may overlap.
class CFace final : public stopwait::Face {
public:
    // Ends a session that the run left open, for instance after a failed assertion. The class is
    // final, so the virtual call made here is the one below.
    ~CFace() override { close(); }
    // A session still open is closed first, or its handle would be overwritten and lost. The
    // resource is copied because the C function takes a writable string. Neither an identity query
    // nor a reset is asked for.
    std::int32_t open(const std::string& resource) override {
        close();
        std::string name = resource;
        return ZeltoSwitch_InitWithOptions(name.data(), VI_FALSE, VI_FALSE, "", &vi_);
    }
    // With the software trigger as input, the scan needs a trigger to advance, and this class
    // offers no call that sends one, so a wait started afterwards stays pending until it is
    // stopped or its time runs out. The first step that fails returns its status and the scan is
    // not started.
    std::int32_t startTriggeredScan(const std::string& list) override {
        if (ViStatus s = ZeltoSwitch_ConfigureScanTriggerEx(
                vi_, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC, ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE);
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
        // Reached only by a value outside the enumerators; the result differs from VI_SUCCESS, so
        // it cannot pass for a stop that worked.
        return -1;
    }
    // Only the status counts here: whether the session still takes a call. The scanning flag
    // itself is dropped.
    std::int32_t query() override {
        ViBoolean scanning = VI_FALSE;
        return ZeltoSwitch_IsScanning(vi_, &scanning);
    }
    // May be called repeatedly: the handle is nulled after the first close, so open, the run and
    // the destructor can each call it. The close status is not reported.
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
    // Built before the test body and destroyed after it, so it outlives the face, a local of the
    // body whose destructor closes the session.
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

namespace {

using namespace std::chrono_literals;

// What the wait answers when another session aborts the scan: the card, serving the abort on its
// own connection while it holds the wait on the other, ends the wait as the scan ends, and the wait
// answers 0. The answer a wait ended by a stop gives, on the emulator's default cards.
class AbortElsewhereEmulatorTest : public sessioncards::SessionCardsFixture {};

TEST_P(AbortElsewhereEmulatorTest, AnAbortFromAnotherSessionEndsTheWaitWithZero) {
    serve("matrix.dcf");
    const std::string list = name("R1") + "->" + name("C1") + ";" + name("R2") + "->" + name("C2");
    ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
              VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_ConfigureScanList(vi, list.c_str(), IVISWTCH_VAL_BREAK_BEFORE_MAKE), VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << sessioncards::lastError(vi);
    // Opened without a reset, so that opening the second session leaves the first one's scan
    // running.
    ViSession other = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, "", &other), VI_SUCCESS);

    const auto began = std::chrono::steady_clock::now();
    // The 20 s limit lies far beyond the 5 s and 1 s bounds below, so a wait that returns within
    // them did not simply run out of time.
    auto waited = std::async(std::launch::async, [&] { return ZeltoSwitch_WaitForScanComplete(vi, 20000); });
    // Holds the abort back until the card has the wait request; sent sooner, it could end the scan
    // before there was a wait to end. The loop also leaves after 2 s or once the wait has
    // returned, and the 2 ms wait on the future paces the polling.
    while (std::chrono::steady_clock::now() - began < 2s &&
           waited.wait_for(2ms) == std::future_status::timeout && !stopwait::waitArrived(host, http))
        ;
    // Taken before the abort is launched, so both 1 s checks measure from the same moment: one for
    // the abort's own answer, one for the end of the wait.
    const auto aborted = std::chrono::steady_clock::now();
    auto abort = std::async(std::launch::async, [&] { return ZeltoSwitch_AbortScan(other); });
    ASSERT_EQ(abort.wait_for(5s), std::future_status::ready);
    EXPECT_LE(std::chrono::steady_clock::now() - aborted, 1s) << "the abort waited behind the other wait";
    EXPECT_EQ(abort.get(), VI_SUCCESS) << sessioncards::lastError(other);
    ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
    EXPECT_LE(std::chrono::steady_clock::now() - aborted, 1s) << "the wait outlasted the scan";
    EXPECT_EQ(waited.get(), VI_SUCCESS) << sessioncards::lastError(vi);
    ZeltoSwitch_close(other);
}

INSTANTIATE_TEST_SUITE_P(Forms, AbortElsewhereEmulatorTest,
                         ::testing::Values(sessioncards::Form{"ObjectProtocol", false, ""},
                                           sessioncards::Form{"Tarlo", true, "127.0.95.3"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
