// The emergency stop beside a waiting thread on the COM interfaces: Disable, Reset and
// ResetWithDefaults of the utility interface and Abort of the scan interfaces from a second thread while the
// first is in WaitForScanComplete on the same driver object (support/StopBesideWait.h). AbortScan goes
// through the class interface, which forwards to the product one, so both lines of its frame are passed.
#include <gtest/gtest.h>

#include "driver/object/ZeltoSwitch.h"
#include "framework/support/ErrorInfoReader.h"
#include "support/StopBesideWait.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using stopwait::Stop;

// The returned object frees its string at the end of the calling expression, so it can be passed
// inline as an argument.
CComBSTR bstr(const std::string& text) {
    return CComBSTR{std::string_view(text)};
}

// The driver_ member is either null or holds one counted reference. The methods wait, stop and
// query use it without a check, and wait and stop run on different threads, so open must have
// succeeded first and close must not run until both are done.
class ComFace final : public stopwait::Face {
public:
    ~ComFace() override { close(); }
    std::int32_t open(const std::string& resource) override {
        close();
        CComObject<ZeltoSwitch>* made = nullptr;
        // CreateInstance hands back an object with no reference counted yet, so AddRef follows at
        // once and close() gives that reference back. If Initialize then fails, the object stays
        // in driver_ and is released by the next close().
        if (HRESULT hr = CComObject<ZeltoSwitch>::CreateInstance(&made); FAILED(hr)) return hr;
        driver_ = made;
        driver_->AddRef();
        return static_cast<IZeltoSwitch*>(driver_)->Initialize(bstr(resource), VARIANT_FALSE, VARIANT_FALSE,
                                                               bstr(""));
    }
    std::int32_t startTriggeredScan(const std::string& list) override {
        IZeltoSwitchScan& scan = *driver_;
        if (HRESULT hr =
                scan.ConfigureTrigger(0.0, ZeltoSwitchTriggerInputSwTrigFunc, ZeltoSwitchAdvancedOutputNone);
            FAILED(hr))
            return hr;
        if (HRESULT hr = scan.ConfigureList(bstr(list), ZeltoSwitchScanModeBreakBeforeMake); FAILED(hr))
            return hr;
        // Initiate runs only when the trigger and the list were both accepted; otherwise the first
        // failing status has already gone back.
        return scan.Initiate();
    }
    std::int32_t wait(std::int32_t maxTimeMilliseconds) override {
        return static_cast<IZeltoSwitchScan*>(driver_)->WaitForScanComplete(maxTimeMilliseconds);
    }
    std::int32_t stop(Stop stop) override {
        switch (stop) {
        case Stop::Disable:
            return static_cast<IIviDriverUtility*>(driver_)->Disable();
        case Stop::Abort:
            return static_cast<IIviSwtchScan*>(driver_)->Abort();
        case Stop::Reset:
            return static_cast<IIviDriverUtility*>(driver_)->Reset();
        case Stop::ResetWithDefaults:
            return static_cast<IIviDriverUtility*>(driver_)->ResetWithDefaults();
        }
        // Reached when no case matches; being negative, the value reads as a failed HRESULT.
        return -1;
    }
    std::int32_t query() override {
        VARIANT_BOOL scanning = VARIANT_FALSE;
        // The status alone goes back to the caller; the flag is dropped.
        return static_cast<IZeltoSwitchScan*>(driver_)->get_IsScanning(&scanning);
    }
    void close() override {
        if (driver_ == nullptr) return;
        if (driver_->IsInitialized()) static_cast<IZeltoSwitch*>(driver_)->Close();
        driver_->Release();
        driver_ = nullptr;
    }
    std::string lastError() override { return fwtest::TakeErrorInfo().description; }

private:
    CComObject<ZeltoSwitch>* driver_ = nullptr;
};

class StopBesideWaitEmulatorTest : public ::testing::TestWithParam<stopwait::Form> {};

TEST_P(StopBesideWaitEmulatorTest, EachStopReachesTheCardAndEndsTheWait) {
    ComFace face;
    stopwait::runStopsBesideWaits(GetParam(), loadingtest::testDefinition("matrix.dcf"), face);
}

// The form's name becomes the test's suffix, for example
// Forms/StopBesideWaitEmulatorTest.EachStopReachesTheCardAndEndsTheWait/Tarlo, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, StopBesideWaitEmulatorTest,
                         ::testing::Values(stopwait::Form{"ObjectProtocol", false, ""},
                                           stopwait::Form{"Tarlo", true, "127.0.95.2"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
