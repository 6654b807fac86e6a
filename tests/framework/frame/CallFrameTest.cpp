/*
 * Checks the frame that driver calls run in: the initialization check, null and cleared outputs,
 * caching, simulation, error reports and the lock. The tests call methods of a test driver, or
 * RunMethod directly with a key and a body, and then compare the result, the outputs, the number
 * of hook calls and the pending error info. The call stack and the lock are reached through the
 * driver's tree share, and several tests check that the stack is empty again after a call. Cached
 * values live from one Initialize to the next Close, so the order of open, change and read decides
 * what a getter returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/frame/CMethodKey.h"
#include "framework/frame/CallFrame.h"
#include "framework/support/ErrorInfoReader.h"
#include "framework/support/TestDriver.h"

namespace {

using namespace fwtest;

const std::string kResource = "R";
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701Du);
constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x80047058u);

class CallFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = CreateTestDriver();
        // This name gives the driver the child that some tests fetch through GetChildren once the
        // driver is open.
        driver->names["TestChannel"] = {"ch1"};
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        // A test may end with the driver open or closed, so Close depends on the state; Release
        // then gives back the reference from CreateTestDriver.
        if (driver->IsInitialized()) driver->Close();
        driver->Release();
    }
    void open(const std::string& options = "") {
        // A failed assertion leaves this helper but not the test that called it, which then goes
        // on with a driver that is not open.
        ASSERT_EQ(driver->Initialize(&kResource, false, false, options), S_OK);
    }

    TestDriver* driver = nullptr;
};

TEST(CMethodKeyTest, MemberKeyDropsAccessorPrefixesOnly) {
    struct Case {
        const char* method;
        const char* member;
    };
    // "get_" alone is kept because nothing would remain after the prefix. "Get_Item" differs in
    // case and "put" has no underscore, so neither counts as an accessor.
    for (Case c : {Case{"get_NumberOfColumns", "NumberOfColumns"},
                   {"put_Mode", "Mode"},
                   {"Connect", "Connect"},
                   {"get_", "get_"},
                   {"Get_Item", "Get_Item"},
                   {"put", "put"}}) {
        framework::CMethodKey key(GUID_NULL, "IZeltoSwitchScan", c.method);
        EXPECT_EQ(key.memberKey, std::string("IZeltoSwitchScan.") + c.member) << c.method;
    }
}

TEST_F(CallFrameTest, RefusesBeforeInitializeAndNullOutputsWithoutCallingTheHook) {
    LONG rows = 77;
    EXPECT_EQ(driver->get_NumberOfRows(&rows), kNotInitialized);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: A connection to the instrument has not been established.");
    EXPECT_EQ(rows, 77); // refused before the outputs are touched
    VARIANT_BOOL initialized = VARIANT_TRUE;
    EXPECT_EQ(driver->get_Initialized(&initialized), S_OK); // runs without Initialize
    EXPECT_EQ(initialized, VARIANT_FALSE);

    open();
    EXPECT_EQ(driver->get_NumberOfRows(nullptr), kNullPointer);
    auto seen = TakeErrorInfo();
    EXPECT_EQ(seen.description,
              "ZeltoSwitch: Null pointer passed for method 'get_NumberOfRows', parameter 'val'.");
    EXPECT_EQ(seen.guid, makeGuid("0A000000-0000-0000-0000-000000000002")); // the running call's interface
    EXPECT_EQ(driver->GetRelayStates(nullptr, nullptr), kNullPointer);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'GetRelayStates', parameter 'RelayStatesArray'.");
    // The count covers the whole test: neither the refused calls nor get_Initialized reached a
    // hook.
    EXPECT_EQ(driver->hookCalls, 0);
    EXPECT_EQ(driver->GetTreeShare()->calls.Depth(), 0u);
}

TEST_F(CallFrameTest, OutputIsClearedBeforeAFailingHook) {
    open("Cache=false");
    driver->hookResult = E_FAIL;
    LONG rows = 77;
    // The output is set to 0 before the hook runs, so the caller finds 0 after the failure and not
    // its old 77.
    EXPECT_EQ(driver->get_NumberOfRows(&rows), E_FAIL);
    EXPECT_EQ(rows, 0);
}

TEST_F(CallFrameTest, ExceptionsBecomeResultsAndReleaseLockAndCallStack) {
    // Running out of memory answers like any failing body: message 20 with its text, reported
    // for the running call.
    EXPECT_EQ(driver->Throw(true), static_cast<HRESULT>(0x80047056u));
    auto seen = TakeErrorInfo();
    EXPECT_EQ(seen.description, "ZeltoSwitch: Could not allocate necessary memory.");
    EXPECT_EQ(seen.guid, makeGuid("0A000000-0000-0000-0000-000000000001")); // the Throw call's interface
    // Any exception other than running out of memory is expected to come back as E_UNEXPECTED
    // rather than leave the call.
    EXPECT_EQ(driver->Throw(false), E_UNEXPECTED);
    EXPECT_EQ(driver->GetTreeShare()->calls.Depth(), 0u);
    bool locked = false;
    // The probe needs another thread: a thread that still held a recursive lock could take it
    // again, so trying it from here would prove nothing.
    std::thread other([&] {
        locked = driver->GetTreeShare()->lock.try_lock();
        if (locked) driver->GetTreeShare()->lock.unlock();
    });
    other.join();
    EXPECT_TRUE(locked);
}

// A product body entered from a class body's frame stands on the call stack as a call of its own,
// checks and clears its outputs and reports for its own interface, and leaves the stack as it was.
TEST_F(CallFrameTest, ForwardedCallRunsAsACallOfItsOwnInsideTheOuterFrame) {
    open();
    // The call stack works with the addresses of keys, and one is compared after the call has
    // ended, so the keys are static and outlive every frame.
    static const framework::CMethodKey outer(makeGuid("0A000000-0000-0000-0000-0000000000C1"), "IOuter",
                                             "Outer");
    static const framework::CMethodKey inner(makeGuid("0A000000-0000-0000-0000-0000000000C2"), "IInner",
                                             "Inner");
    LONG value = 5;
    const framework::CMethodKey* running = nullptr;
    std::size_t depth = 0;
    auto forward = [&](LONG* out) {
        return RunMethod(
            *driver, outer, Init::Required, {}, [] { return Params(); },
            [&] {
                return RunMethod(
                    *driver, inner, Init::Required, {Output(out, "val")}, [] { return Params(); },
                    [&] {
                        running = driver->GetTreeShare()->calls.Current();
                        depth = driver->GetTreeShare()->calls.Depth();
                        EXPECT_EQ(*out, 0) << "cleared before the body";
                        return driver->ReportError(12);
                    },
                    framework::Entry::Forwarded);
            });
    };
    // The driver is open, so this result comes from ReportError(12) in the inner body and not from
    // the initialization check. The values of running and depth confirm that the body ran.
    EXPECT_EQ(forward(&value), kNotInitialized);
    EXPECT_EQ(running, &inner);
    // Two entries: the outer call and the forwarded one above it.
    EXPECT_EQ(depth, 2u);
    EXPECT_EQ(TakeErrorInfo().guid, inner.iid);
    // The outer call declares no outputs, so the null pointer is found by the inner frame and
    // reported under the inner method's name.
    EXPECT_EQ(forward(nullptr), kNullPointer);
    auto seen = TakeErrorInfo();
    EXPECT_EQ(seen.description, "ZeltoSwitch: Null pointer passed for method 'Inner', parameter 'val'.");
    EXPECT_EQ(seen.guid, inner.iid);
    EXPECT_EQ(driver->GetTreeShare()->calls.Depth(), 0u);
}

TEST_F(CallFrameTest, DetachedChildAnswersNotInitialized) {
    open();
    auto* child = static_cast<TestChannel*>((*driver->GetChildren("TestChannel"))[0]);
    // The child is used after Close(), which detaches it from the driver, so the test holds a
    // reference of its own until the Release at the end.
    child->AddRef();
    driver->Close();
    static const framework::CMethodKey key(GUID_NULL, "IZeltoSwitchChannel", "get_Name");
    HRESULT hr = RunMethod(
        *child, key, Init::Required, {}, [] { return Params(); }, [] { return S_OK; });
    EXPECT_EQ(hr, kNotInitialized);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: A connection to the instrument has not been established.");
    // A body that needs no initialisation still runs, with its null-output check.
    int ran = 0;
    LONG out = 5;
    // The comma expression counts the run and then returns S_OK, so ran tells whether the body was
    // entered.
    hr = RunMethod(
        *child, key, Init::NotRequired, {Output(&out, "val")}, [] { return Params(); },
        [&] { return ++ran, S_OK; });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(out, 0);
    hr = RunMethod(
        *child, key, Init::NotRequired, {Output(static_cast<LONG*>(nullptr), "val")}, [] { return Params(); },
        [&] { return ++ran, S_OK; });
    EXPECT_EQ(hr, kNullPointer);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'get_Name', parameter 'val'.");
    // Still 1: the null output was refused before the body.
    EXPECT_EQ(ran, 1);
    child->Release();
}

TEST_F(CallFrameTest, CachedGettersAnswerFromTheCacheWhileCachingIsOn) {
    open();
    for (bool cache : {true, false}) {
        SCOPED_TRACE(cache);
        driver->put_Cache(cache);
        // Reset after put_Cache, so that the count below covers just the two reads of this round.
        driver->hookCalls = 0;
        BSTR first = nullptr, second = nullptr;
        ASSERT_EQ(driver->get_ListOfChannels(&first), S_OK);
        // Changing the source between the reads tells the two modes apart: with caching the second
        // read still gives the old list after one hook call, without it the new text after two.
        driver->listOfChannels = "changed";
        ASSERT_EQ(driver->get_ListOfChannels(&second), S_OK);
        EXPECT_EQ(driver->hookCalls, cache ? 1 : 2);
        EXPECT_EQ(bstrToUtf8(second), cache ? "ch1,ch2" : "changed");
        EXPECT_NE(first, second); // every caller owns its copy
        SysFreeString(first);
        SysFreeString(second);
        // Restores the list, because the next round expects to start from the same text.
        driver->listOfChannels = "ch1,ch2";
    }
}

TEST_F(CallFrameTest, FailingHookLeavesTheCacheEntryAsItWas) {
    open();
    LONG rows = 0;
    // Had the failed read been stored, the second read would answer from the cache with 0 and one
    // hook call. Expected are the real 4 and two calls.
    driver->hookResult = E_FAIL;
    EXPECT_EQ(driver->get_NumberOfRows(&rows), E_FAIL);
    driver->hookResult = S_OK;
    EXPECT_EQ(driver->get_NumberOfRows(&rows), S_OK);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(driver->hookCalls, 2);
}

TEST_F(CallFrameTest, SimulatedPropertiesKeepTheirValueUntilCachingIsSwitchedOff) {
    open("Simulate=true");
    VARIANT_BOOL verify = VARIANT_TRUE;
    EXPECT_EQ(driver->get_VerifyRelayState(&verify), S_OK);
    EXPECT_EQ(verify, VARIANT_FALSE); // the default
    // While simulating, the written value is kept in the cache and no hook is called, so dropping
    // the cache entries also drops the value and the default returns.
    EXPECT_EQ(driver->put_VerifyRelayState(VARIANT_TRUE), S_OK);
    EXPECT_EQ(driver->get_VerifyRelayState(&verify), S_OK);
    EXPECT_EQ(verify, VARIANT_TRUE);
    EXPECT_EQ(driver->hookCalls, 0);
    BSTR serial = nullptr;
    EXPECT_EQ(driver->get_SerialNumber(&serial), S_OK);
    EXPECT_EQ(bstrToUtf8(serial), "");
    SysFreeString(serial);

    driver->put_Cache(false); // invalidates every entry, simulated ones included
    EXPECT_EQ(driver->get_VerifyRelayState(&verify), S_OK);
    EXPECT_EQ(verify, VARIANT_FALSE);
    driver->Close();

    open(); // not simulating: the hooks answer, the serial number is cached
    EXPECT_EQ(driver->put_VerifyRelayState(VARIANT_TRUE), S_OK);
    EXPECT_EQ(driver->verify, VARIANT_TRUE);
    // The first round calls the hook and the second is answered from the cache, which is why the
    // total below is 2 and not 3.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(driver->get_SerialNumber(&serial), S_OK);
        EXPECT_EQ(bstrToUtf8(serial), "SN-1");
        SysFreeString(serial);
    }
    EXPECT_EQ(driver->hookCalls, 2); // one put, one serial-number read
}

TEST_F(CallFrameTest, CloseAndInitializeFetchCachedValuesAgain) {
    open();
    LONG rows = 0;
    driver->get_NumberOfRows(&rows);
    driver->Close();
    // Changed while the driver is closed: a cached value that outlived Close() would still give
    // the old number after the second open().
    driver->rows = 9;
    open();
    driver->get_NumberOfRows(&rows);
    EXPECT_EQ(rows, 9);
    EXPECT_EQ(driver->hookCalls, 2);
}

TEST_F(CallFrameTest, NestedCallsPushTheirOwnKeysAndReportWithTheInnerOne) {
    open();
    driver->hookResult = E_FAIL;
    CComBSTR a(u"a"), b(u"b");
    // The hook's E_FAIL does not come through; the caller gets the code for "no path found",
    // reported for the interface of the nested call.
    EXPECT_EQ(driver->ClassConnect(a, b), static_cast<HRESULT>(0x80042011u));
    auto seen = TakeErrorInfo();
    EXPECT_EQ(seen.guid, makeGuid("0A000000-0000-0000-0000-000000000005"));
    EXPECT_EQ(seen.helpContext, 600u);
    EXPECT_EQ(driver->GetTreeShare()->calls.Depth(), 0u);
}

TEST_F(CallFrameTest, CallsOnTheDriverAndOnAChildNeverRunAtOnce) {
    open();
    CNode* child = (*driver->GetChildren("TestChannel"))[0];
    static const framework::CMethodKey key(GUID_NULL, "IZeltoSwitchChannel", "get_Name");
    std::atomic<bool> childRan{false};
    // Starts as true, so the check at the end also fails if the hook never runs.
    bool childRanDuringConnect = true;
    // Declared outside the hook because it must be joined after ProductConnect has returned.
    // Joining inside the hook would block forever, since the thread waits for the lock that the
    // running call holds.
    std::thread other;
    driver->duringConnect = [&] {
        other = std::thread([&] {
            RunMethod(
                *child, key, Init::Required, {}, [] { return Params(); },
                [&] {
                    childRan = true;
                    return S_OK;
                });
        });
        // Long enough for the other thread to reach the lock; it must still be waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        childRanDuringConnect = childRan;
    };
    CComBSTR a(u"a"), b(u"b");
    EXPECT_EQ(driver->ProductConnect(a, b), S_OK);
    // Once the connect call has let go of the lock the child's call can finish, and joining first
    // makes sure that childRan is final.
    other.join();
    EXPECT_FALSE(childRanDuringConnect);
    EXPECT_TRUE(childRan);
}

} // namespace
