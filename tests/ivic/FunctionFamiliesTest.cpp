/*
 * Checks what the C entry points do with statuses, output arguments and error text on their way
 * between a caller and a fake driver. Tests that need a session call open() first, then call
 * through vi, read the recorded status and text back with error(vi), and look at last for what
 * reached the fake. The null-session test skips open() because the handle lookup itself is under
 * test. Outputs often start at a value the call should not produce, so a write, or the lack of
 * one, shows.
 */
#include <cstring>

#include "IvicFixture.h"

namespace ivic::test {
namespace {

TEST_F(IvicSession, ProductTwinsAnswerInProductValues) {
    open();
    ViInt32 capability = 0;
    // The class interface refuses a first channel it does not know; the twin answers 106.
    EXPECT_EQ(ZeltoSwitch_CanConnect(vi, "nowhere", "R1", &capability), static_cast<ViStatus>(0xBFFA4100));
    EXPECT_EQ(error(vi).first, static_cast<ViStatus>(0xBFFA4100));
    // The twin reports the unknown channel through capability while its status is success, so a
    // caller that checks the status alone misses it.
    EXPECT_EQ(ZeltoSwitch_CanConnectEx(vi, "nowhere", "R1", &capability), VI_SUCCESS);
    EXPECT_EQ(capability, ZELTOSWITCH_VAL_PATH_CHANNEL_ONE_UNKNOWN);
    EXPECT_EQ(ZeltoSwitch_CanConnectEx(vi, "CH1", "R1", &capability), VI_SUCCESS);
    EXPECT_EQ(capability, ZELTOSWITCH_VAL_PATH_AVAILABLE);
    EXPECT_EQ(ZeltoSwitch_CanConnectEx(vi, "CH1", "R1", nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(error(vi).second, "Parameter RetVal is VI_NULL.");
}

TEST_F(IvicSession, SelfTestNarrowsTheResultAndCutsTheMessage) {
    open();
    EXPECT_EQ(ZeltoSwitch_self_test(vi, nullptr, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(error(vi).second, "Parameter TestResult is VI_NULL.");
    EXPECT_EQ(last->selfTests, 0) << "the test does not run";

    ViInt16 result = -1;
    char message[256];
    // A positive status is no failure, so both outputs are still filled and checked below.
    EXPECT_EQ(ZeltoSwitch_self_test(vi, &result, message), 301);
    EXPECT_EQ(result, 2) << "the IVI-C result is 16 bits wide";
    // The function takes no buffer size: 255 characters and the terminator fill the caller's 256
    // bytes exactly.
    EXPECT_EQ(std::strlen(message), 255u);

    ViInt32 code = -1;
    EXPECT_EQ(ZeltoSwitch_error_query(vi, &code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(message, "No error.");

    char driverRev[256], instrRev[256];
    EXPECT_EQ(ZeltoSwitch_revision_query(vi, driverRev, instrRev), VI_SUCCESS);
    EXPECT_STREQ(driverRev, "4.3.1.0");
    EXPECT_STREQ(instrRev, "{\"103\": \"1.2.3\"}");
}

TEST_F(IvicSession, RelayStatesAndOdometersCopyAtMostTheCallersSize) {
    open();
    ViInt32 states[3] = {-1, -1, -1};
    ViInt32 actual = -1;
    // Three relays are named but the size is 2, so actual counts the two elements copied and
    // states[2] keeps its -1.
    EXPECT_EQ(ZeltoSwitch_GetRelayStates(vi, 0, "K1,K2,K3", 2, states, &actual), VI_SUCCESS);
    EXPECT_EQ(actual, 2);
    EXPECT_EQ(states[0], ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN);
    EXPECT_EQ(states[1], ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED);
    EXPECT_EQ(states[2], -1);
    EXPECT_EQ(ZeltoSwitch_GetRelayStates(vi, 0, "K1", 3, states, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(error(vi).second, "Parameter StatesActualSize is VI_NULL.");
    // An empty list is refused as an unknown relay name; it does not succeed with zero relays.
    EXPECT_EQ(ZeltoSwitch_GetRelayStates(vi, 0, "", 3, states, &actual), static_cast<ViStatus>(0xBFFA4417));
    EXPECT_EQ(error(vi).second, "ZeltoSwitch: Unknown relay name.");

    ViInt32 odometers[4] = {1, 2, 3, 4};
    // Here the array is larger than the result: three values are copied, actual is 3, and the
    // fourth element keeps its initial 4.
    EXPECT_EQ(ZeltoSwitch_GetOdometers(vi, "K1,K2,K3", 4, odometers, &actual), VI_SUCCESS);
    EXPECT_EQ(last->specific->odometersPassedIn, 4);
    EXPECT_EQ(actual, 3);
    EXPECT_EQ(odometers[2], 30);
    EXPECT_EQ(odometers[3], 4);
    // Without an array the query still runs, then the copy fails.
    last->specific->odometersPassedIn = -1;
    EXPECT_EQ(ZeltoSwitch_GetOdometers(vi, "K1", 4, nullptr, &actual), static_cast<ViStatus>(0x80000000));
    // The count covers the earlier successful call and this one, which shows that the failing call
    // still reached the driver.
    EXPECT_EQ(last->specific->odometerCalls, 2);
    EXPECT_EQ(last->specific->odometersPassedIn, -1);
}

TEST_F(IvicSession, EveryFunctionOnANullSessionGivesTheLookupStatus) {
    const ViStatus invalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    ViInt32 i32 = 0;
    ViInt16 i16 = 0;
    // Starts true so that the check after IsScanning proves the failing call wrote VI_FALSE.
    ViBoolean b = VI_TRUE;
    char text[256];
    EXPECT_EQ(ZeltoSwitch_Connect(VI_NULL, "a", "b"), invalid);
    EXPECT_EQ(ZeltoSwitch_ConnectEx(VI_NULL, "a", "b"), invalid);
    EXPECT_EQ(ZeltoSwitch_CanConnect(VI_NULL, "a", "b", &i32), invalid);
    EXPECT_EQ(ZeltoSwitch_GetPathEx(VI_NULL, "a", "b", sizeof text, text), invalid);
    EXPECT_EQ(ZeltoSwitch_IsScanning(VI_NULL, &b), invalid);
    EXPECT_EQ(b, VI_FALSE);
    EXPECT_EQ(ZeltoSwitch_SetContinuousScan(VI_NULL, VI_TRUE), invalid);
    EXPECT_EQ(ZeltoSwitch_ConfigureScanListEx(VI_NULL, "a->b", 2), invalid);
    EXPECT_EQ(ZeltoSwitch_reset(VI_NULL), invalid);
    EXPECT_EQ(ZeltoSwitch_self_test(VI_NULL, &i16, text), invalid);
    EXPECT_EQ(ZeltoSwitch_revision_query(VI_NULL, text, text), invalid);
    EXPECT_EQ(ZeltoSwitch_GetNextCoercionRecord(VI_NULL, sizeof text, text), invalid);
    EXPECT_EQ(ZeltoSwitch_GetRelayState(VI_NULL, "K1", &i32), invalid);
    EXPECT_EQ(ZeltoSwitch_SelfTestGetStatus(VI_NULL, &i32, sizeof text, text), invalid);
    EXPECT_EQ(ZeltoSwitch_GetChannelName(VI_NULL, 1, sizeof text, text), invalid);
    // Pointer checks come first.
    EXPECT_EQ(ZeltoSwitch_GetRelayState(VI_NULL, "K1", nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(ZeltoSwitch_SelfTestGetStatus(VI_NULL, nullptr, 0, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
}

TEST_F(IvicSession, InterfaceTheDriverDoesNotOfferIsTheGenericFailure) {
    open();
    // The fake has no self-test interface: QueryInterface fails without error information.
    ViInt32 status = -1;
    char text[64];
    EXPECT_EQ(ZeltoSwitch_SelfTestGetStatus(vi, &status, sizeof text, text),
              static_cast<ViStatus>(0x80000000));
    // Unlike IsScanning on a null session, this failure leaves the caller's output untouched.
    EXPECT_EQ(status, -1);
}

} // namespace
} // namespace ivic::test
