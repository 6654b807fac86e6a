// Every failure a caller can provoke at the C face leaves its own status and a text in the record the
// caller reads: the session's, or VI_NULL's (of the calling thread) where there is no session. One
// table of the 79 exported functions, each called with arguments it accepts, runs on a closed handle,
// a handle never given and VI_NULL; a second table provokes the pointer, selector and value failures
// on a live simulated session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "framework/module/CZeltoSwitchModule.h"
#include "ivic/status/SessionErrors.h"
#include "ivic/status/StatusTable.h"

namespace {

// The status expectRecorded also ties to one exact text, so a changed wording for it fails rows in
// both tables.
constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
constexpr ViStatus kNull = ZELTOSWITCH_ERROR_NULL_POINTER;
// A handle value assumed not to be handed out to a session. It stands beside a closed handle
// because a number that once named a session and one that did not may take different ways through
// a lookup.
constexpr ViSession kNeverGiven = 0x7ffffff0;

// The call is a plain function pointer, which a lambda converts to only while it captures nothing.
// That is why the handle comes in as a parameter and the outputs sit at namespace scope. The name
// is more than a label: the test on dead handles compares it to pick the rows it skips and the two
// that may succeed.
struct Row {
    const char* name;
    ViStatus (*call)(ViSession vi);
};

// Outputs the calls write to; no row reads them.
ViChar text[256];
ViInt32 i32;
ViInt16 i16;
ViInt64 i64;
ViReal64 real;
ViBoolean flag;
// Shared by the rows that open sessions. If an open that ought to fail succeeds, its handle lands
// here, and the test of the provoked failures closes it from here.
ViSession session;
// Four entries, matching the array size of 4 that the relay state and odometer rows pass. Raise
// both together, or a call may write past the end.
ViInt32 states[4];

// Arguments each function accepts on a live session (the handle alone makes them fail).
const Row kFunctions[] = {
    {"init",
     [](ViSession) { return ZeltoSwitch_init(const_cast<ViRsrc>("nowhere"), VI_FALSE, VI_FALSE, &session); }},
    {"InitWithOptions",
     [](ViSession) {
         return ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>("sim"), VI_FALSE, VI_FALSE, "Simulate=true",
                                            &session);
     }},
    {"close", [](ViSession vi) { return ZeltoSwitch_close(vi); }},
    {"LockSession", [](ViSession vi) { return ZeltoSwitch_LockSession(vi, nullptr); }},
    {"UnlockSession", [](ViSession vi) { return ZeltoSwitch_UnlockSession(vi, nullptr); }},
    {"GetError", [](ViSession vi) { return ZeltoSwitch_GetError(vi, &i32, sizeof text, text); }},
    {"ClearError", [](ViSession vi) { return ZeltoSwitch_ClearError(vi); }},
    {"GetAttributeViInt32",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &i32); }},
    {"GetAttributeViInt64",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViInt64(vi, "", IVISWTCH_ATTR_SCAN_MODE, &i64); }},
    {"GetAttributeViReal64",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViReal64(vi, "", IVISWTCH_ATTR_SCAN_DELAY, &real); }},
    {"GetAttributeViBoolean",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, &flag); }},
    {"GetAttributeViSession",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViSession(vi, "", IVI_ATTR_CACHE, &session); }},
    {"GetAttributeViString",
     [](ViSession vi) {
         return ZeltoSwitch_GetAttributeViString(vi, "", IVI_ATTR_IO_RESOURCE_DESCRIPTOR, sizeof text, text);
     }},
    {"SetAttributeViInt32",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, 1); }},
    {"SetAttributeViInt64",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViInt64(vi, "", IVISWTCH_ATTR_SCAN_MODE, 1); }},
    {"SetAttributeViReal64",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViReal64(vi, "", IVISWTCH_ATTR_SCAN_DELAY, 0.5); }},
    {"SetAttributeViBoolean",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, VI_TRUE); }},
    {"SetAttributeViSession",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViSession(vi, "", IVI_ATTR_CACHE, 1); }},
    {"SetAttributeViString",
     [](ViSession vi) {
         return ZeltoSwitch_SetAttributeViString(vi, "", IVISWTCH_ATTR_SCAN_LIST, "1!COM->1!CH1");
     }},
    {"CanConnect", [](ViSession vi) { return ZeltoSwitch_CanConnect(vi, "1!COM", "1!CH1", &i32); }},
    {"CanConnectEx", [](ViSession vi) { return ZeltoSwitch_CanConnectEx(vi, "1!COM", "1!CH1", &i32); }},
    {"Connect", [](ViSession vi) { return ZeltoSwitch_Connect(vi, "1!COM", "1!CH1"); }},
    {"ConnectEx", [](ViSession vi) { return ZeltoSwitch_ConnectEx(vi, "1!COM", "1!CH1"); }},
    {"Disconnect", [](ViSession vi) { return ZeltoSwitch_Disconnect(vi, "1!COM", "1!CH1"); }},
    {"DisconnectEx", [](ViSession vi) { return ZeltoSwitch_DisconnectEx(vi, "1!COM", "1!CH1"); }},
    {"DisconnectAll", [](ViSession vi) { return ZeltoSwitch_DisconnectAll(vi); }},
    {"DisconnectAllEx", [](ViSession vi) { return ZeltoSwitch_DisconnectAllEx(vi); }},
    {"WaitForDebounce", [](ViSession vi) { return ZeltoSwitch_WaitForDebounce(vi, 100); }},
    {"WaitForDebounceEx", [](ViSession vi) { return ZeltoSwitch_WaitForDebounceEx(vi, 100); }},
    {"GetPath", [](ViSession vi) { return ZeltoSwitch_GetPath(vi, "1!COM", "1!CH1", sizeof text, text); }},
    {"GetPathEx",
     [](ViSession vi) { return ZeltoSwitch_GetPathEx(vi, "1!COM", "1!CH1", sizeof text, text); }},
    {"SetPath", [](ViSession vi) { return ZeltoSwitch_SetPath(vi, "1!COM->1!CH1"); }},
    {"SetPathEx", [](ViSession vi) { return ZeltoSwitch_SetPathEx(vi, "1!COM->1!CH1"); }},
    {"IsDebounced", [](ViSession vi) { return ZeltoSwitch_IsDebounced(vi, &flag); }},
    {"AbortScan", [](ViSession vi) { return ZeltoSwitch_AbortScan(vi); }},
    {"AbortScanEx", [](ViSession vi) { return ZeltoSwitch_AbortScanEx(vi); }},
    {"InitiateScan", [](ViSession vi) { return ZeltoSwitch_InitiateScan(vi); }},
    {"InitiateScanEx", [](ViSession vi) { return ZeltoSwitch_InitiateScanEx(vi); }},
    {"SendSoftwareTrigger", [](ViSession vi) { return ZeltoSwitch_SendSoftwareTrigger(vi); }},
    {"SendSoftwareTriggerEx", [](ViSession vi) { return ZeltoSwitch_SendSoftwareTriggerEx(vi); }},
    {"WaitForScanComplete", [](ViSession vi) { return ZeltoSwitch_WaitForScanComplete(vi, 100); }},
    {"WaitForScanCompleteEx", [](ViSession vi) { return ZeltoSwitch_WaitForScanCompleteEx(vi, 100); }},
    {"ConfigureScanList", [](ViSession vi) { return ZeltoSwitch_ConfigureScanList(vi, "1!COM->1!CH1", 0); }},
    {"ConfigureScanListEx",
     [](ViSession vi) { return ZeltoSwitch_ConfigureScanListEx(vi, "1!COM->1!CH1", 2); }},
    {"ConfigureScanTrigger", [](ViSession vi) { return ZeltoSwitch_ConfigureScanTrigger(vi, 0.0, 1, 0); }},
    {"ConfigureScanTriggerEx",
     [](ViSession vi) { return ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, 1, 0); }},
    {"IsScanning", [](ViSession vi) { return ZeltoSwitch_IsScanning(vi, &flag); }},
    {"SetContinuousScan", [](ViSession vi) { return ZeltoSwitch_SetContinuousScan(vi, VI_FALSE); }},
    {"reset", [](ViSession vi) { return ZeltoSwitch_reset(vi); }},
    {"ResetWithDefaults", [](ViSession vi) { return ZeltoSwitch_ResetWithDefaults(vi); }},
    {"Disable", [](ViSession vi) { return ZeltoSwitch_Disable(vi); }},
    {"self_test", [](ViSession vi) { return ZeltoSwitch_self_test(vi, &i16, text); }},
    {"error_query", [](ViSession vi) { return ZeltoSwitch_error_query(vi, &i32, text); }},
    {"revision_query", [](ViSession vi) { return ZeltoSwitch_revision_query(vi, text, text); }},
    {"error_message", [](ViSession vi) { return ZeltoSwitch_error_message(vi, kInvalid, text); }},
    {"InvalidateAllAttributes", [](ViSession vi) { return ZeltoSwitch_InvalidateAllAttributes(vi); }},
    {"ClearInterchangeWarnings", [](ViSession vi) { return ZeltoSwitch_ClearInterchangeWarnings(vi); }},
    {"ResetInterchangeCheck", [](ViSession vi) { return ZeltoSwitch_ResetInterchangeCheck(vi); }},
    {"GetNextCoercionRecord",
     [](ViSession vi) { return ZeltoSwitch_GetNextCoercionRecord(vi, sizeof text, text); }},
    {"GetNextInterchangeWarning",
     [](ViSession vi) { return ZeltoSwitch_GetNextInterchangeWarning(vi, sizeof text, text); }},
    {"CloseRelays", [](ViSession vi) { return ZeltoSwitch_CloseRelays(vi, "1!K1"); }},
    {"OpenRelays", [](ViSession vi) { return ZeltoSwitch_OpenRelays(vi, "1!K1"); }},
    {"ExternalConnection", [](ViSession vi) { return ZeltoSwitch_ExternalConnection(vi, "1!CH1", "1!CH2"); }},
    {"AddPathLevelExcludeList",
     [](ViSession vi) { return ZeltoSwitch_AddPathLevelExcludeList(vi, "1!CH1,1!CH2", "x"); }},
    {"AddRelayLevelExcludeList",
     [](ViSession vi) { return ZeltoSwitch_AddRelayLevelExcludeList(vi, "1!K1,1!K2", "y"); }},
    {"RemovePathLevelExcludeList",
     [](ViSession vi) { return ZeltoSwitch_RemovePathLevelExcludeList(vi, "x"); }},
    {"RemoveRelayLevelExcludeList",
     [](ViSession vi) { return ZeltoSwitch_RemoveRelayLevelExcludeList(vi, "y"); }},
    {"LoadState", [](ViSession vi) { return ZeltoSwitch_LoadState(vi, 0); }},
    {"OpenLogFile", [](ViSession vi) { return ZeltoSwitch_OpenLogFile(vi, "/dev/null", "w"); }},
    {"CloseLogFile", [](ViSession vi) { return ZeltoSwitch_CloseLogFile(vi); }},
    {"GetRelayState", [](ViSession vi) { return ZeltoSwitch_GetRelayState(vi, "1!K1", &i32); }},
    {"GetRelayStates",
     [](ViSession vi) { return ZeltoSwitch_GetRelayStates(vi, 0, "1!K1", 4, states, &i32); }},
    {"GetOdometers", [](ViSession vi) { return ZeltoSwitch_GetOdometers(vi, "1!K1", 4, states, &i32); }},
    {"SelfTestInitiate", [](ViSession vi) { return ZeltoSwitch_SelfTestInitiate(vi); }},
    {"SelfTestGetStatus",
     [](ViSession vi) { return ZeltoSwitch_SelfTestGetStatus(vi, &i32, sizeof text, text); }},
    {"ResetLatchedStatus", [](ViSession vi) { return ZeltoSwitch_ResetLatchedStatus(vi); }},
    {"GetChannelName", [](ViSession vi) { return ZeltoSwitch_GetChannelName(vi, 1, sizeof text, text); }},
    {"GetAttenuatorName",
     [](ViSession vi) { return ZeltoSwitch_GetAttenuatorName(vi, 1, sizeof text, text); }},
    {"GetParallelIOName",
     [](ViSession vi) { return ZeltoSwitch_GetParallelIOName(vi, 1, sizeof text, text); }},
};
// Only the number of rows is checked, not which functions they call: a row entered twice in place
// of another would still give 79. A newly exported function needs its own row here and the number
// raised by hand.
static_assert(std::size(kFunctions) == 79, "one row for each exported function");

// The defaults describe an empty record: code 0 means no failure was waiting, which the threaded
// test relies on to tell an idle read from a real one.
struct Record {
    ViStatus code = 0;
    std::string text;
};

// Reads the record as a caller does, and so clears it.
Record readRecord(ViSession vi) {
    Record r;
    char buffer[1024] = "";
    // A value no expected status equals. If GetError reported success without writing the code,
    // 12345 would come back and the caller's comparison would fail, where a starting 0 would pass
    // for an empty record.
    ViStatus code = 12345;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot stand
    // in a function that returns one. For VI_NULL the record belongs to the calling thread, so
    // this has to run on the thread whose call failed.
    EXPECT_EQ(ZeltoSwitch_GetError(vi, &code, sizeof buffer, buffer), VI_SUCCESS);
    r.code = code;
    r.text = buffer;
    return r;
}

// The simulated four-channel multiplexer in slot 1, on the library's own driver object.
class ErrorRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the open, so that whatever the open reads through this variable comes from
        // the test data. The last argument, 1, replaces a value inherited from the environment.
        setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
        // When this fails, GoogleTest leaves out the test body but still runs TearDown, which is
        // why TearDown checks the handle against VI_NULL before closing it.
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>("sim"), VI_FALSE, VI_FALSE,
                                              "Simulate=true, DriverSetup=Slots=(1=mux)", &vi),
                  VI_SUCCESS);
        // VI_NULL's record belongs to the thread and not to a session, so it outlives the test
        // that filled it. Clearing it here keeps an earlier failure from being read as one of this
        // test's.
        ZeltoSwitch_ClearError(VI_NULL);
    }
    void TearDown() override {
        // The handle is VI_NULL when the open failed or when the test closed the session itself
        // and reset the member. The close runs before the fixture's members are destroyed, so the
        // module is still there for it.
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
        ZeltoSwitch_ClearError(VI_NULL);
    }

    // A failing call's status is in the record it names, with a text.
    static void expectRecorded(ViStatus status, ViSession record, const std::string& what) {
        // Call this once for each failure, straight after the call that made it: readRecord
        // empties the record, so a second check would find code 0. A status of 0 or above is
        // itself a failure here, which is how a call that wrongly accepts a dead handle is caught.
        EXPECT_LT(status, 0) << what;
        const Record r = readRecord(record);
        // Both sides are cast alike, so equality is unchanged, and a mismatch prints as unsigned
        // numbers instead of negative ones.
        EXPECT_EQ(static_cast<unsigned>(r.code), static_cast<unsigned>(status)) << what;
        EXPECT_FALSE(r.text.empty()) << what << ": 0x" << std::hex << status << " has no text";
        // The wording is fixed for this one status, whichever function returned it. Other statuses
        // need only some text, since theirs can depend on the call.
        if (status == kInvalid) {
            EXPECT_EQ(r.text, "Invalid session handle.") << what;
        }
    }

    // A session of the same card, opened and closed again; VI_NULL when either failed.
    static ViSession closedHandle() {
        // The fixture's own session stays open meanwhile, so the number returned is not the live
        // session's.
        ViSession closed = VI_NULL;
        // The two calls are joined by ||, so a failed open is not followed by a close. Callers
        // must check the result for VI_NULL first, because VI_NULL is a case of its own in these
        // tests and would quietly take the place of the closed handle.
        if (ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>("sim"), VI_FALSE, VI_FALSE,
                                        "Simulate=true, DriverSetup=Slots=(1=mux)", &closed) != VI_SUCCESS ||
            ZeltoSwitch_close(closed) != VI_SUCCESS)
            return VI_NULL;
        return closed;
    }

    // Declared as a member, the module is built before SetUp opens a session and destroyed after
    // TearDown has closed it. A session needs it for its whole life, so it must not become a local
    // of SetUp.
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

// Runs 76 of the 79 rows on three handles, 228 calls in all, and looks for the failure in
// VI_NULL's record whichever handle was passed. A row that fails is named with its handle, for
// example "Disable on handle 2147483632" for kNeverGiven.
TEST_F(ErrorRecords, EveryFunctionOnAHandleWithoutSessionRecordsForVINull) {
    const ViSession closed = closedHandle();
    ASSERT_NE(closed, VI_NULL);
    // The two opens ignore the handle they are given, so they have nothing to show here. Leaving
    // them out also means that no session is opened during the loop that could be given the closed
    // handle's number again.
    const std::string skipped[] = {"init", "InitWithOptions", "error_message"};
    // VI_NULL is spelled as a ViSession so that the three elements of the braced list have one
    // type; otherwise the list's type could not be deduced.
    for (const ViSession handle : {closed, kNeverGiven, ViSession{VI_NULL}}) {
        for (const Row& row : kFunctions) {
            // The names in skipped are std::string objects, so the search compares characters.
            // With plain character pointers on both sides it would compare addresses.
            if (std::find(std::begin(skipped), std::end(skipped), row.name) != std::end(skipped)) continue;
            const std::string what = std::string(row.name) + " on handle " + std::to_string(handle);
            // Most rows are expected to fail alike, with the same status and text, so a record
            // left by the row before could pass for this row's. Starting from an empty record
            // shows that this call wrote it.
            ZeltoSwitch_ClearError(VI_NULL);
            const ViStatus status = row.call(handle);
            // Without a session these read VI_NULL's record or need none.
            if (handle == VI_NULL && status >= 0) {
                const std::string name = row.name;
                EXPECT_TRUE(name == "GetError" || name == "ClearError") << what << " succeeded";
                // A success has no failure to look up, and expectRecorded would reject its status.
                // The way out is open for VI_NULL only: on the closed or the never given handle a
                // success goes on to expectRecorded and fails there.
                continue;
            }
            expectRecorded(status, VI_NULL, what);
        }
    }
}

TEST_F(ErrorRecords, AGetErrorThatFailsBlanksItsOutputs) {
    // Keeps the number, because the member is set to VI_NULL below so that TearDown does not close
    // the same session a second time.
    ViSession closed = vi;
    ASSERT_EQ(ZeltoSwitch_close(closed), VI_SUCCESS);
    vi = VI_NULL;
    for (const ViSession handle : {kNeverGiven, closed}) {
        // The outputs start with values that are not blank. A GetError that fails and leaves them
        // alone would show 12345 and "x" instead of 0 and the empty string.
        ViStatus code = 12345;
        char buffer[8] = "x";
        EXPECT_EQ(ZeltoSwitch_GetError(handle, &code, sizeof buffer, buffer), kInvalid);
        EXPECT_EQ(code, 0);
        EXPECT_STREQ(buffer, "");
        // Set again because the call above has already zeroed it. The second call passes size 0
        // and no buffer: the dead handle must still decide the answer, and the code must still be
        // blanked although there is no text to blank.
        code = 12345;
        EXPECT_EQ(ZeltoSwitch_GetError(handle, &code, 0, nullptr), kInvalid);
        EXPECT_EQ(code, 0);
        // Both calls above fail with the same status, so this shows that a failed GetError leaves
        // a record, not which of the two left it.
        expectRecorded(kInvalid, VI_NULL, "the failed GetError");
    }
}

// The failures of arguments, each on the live session (or, for the opens, VI_NULL's record).
struct Provocation {
    // The flags default to false, so a row names only what differs. A third value of true marks an
    // open, whose failure is recorded for VI_NULL; false followed by true marks a call refused by
    // its arguments alone. A row with neither flag is refused only with the live session at hand,
    // and its failure is in that session's record.
    const char* name;
    ViStatus (*call)(ViSession vi);
    bool noSession = false;   // recorded for VI_NULL
    bool ownArgument = false; // refused by its own arguments, before the session is looked for
};

// The rows run in this order on one session, so a row must not leave behind anything that lets a
// later one succeed. "no scan to trigger", for example, holds only while no earlier row has
// started a scan.
const Provocation kProvocations[] = {
    // VI_NULL pointers
    {"init without Vi", [](ViSession) { return ZeltoSwitch_init(const_cast<ViRsrc>("sim"), 0, 0, nullptr); },
     true},
    {"InitWithOptions without Vi",
     [](ViSession) { return ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>("sim"), 0, 0, "", nullptr); },
     true},
    {"InitWithOptions, no resource",
     [](ViSession) { return ZeltoSwitch_InitWithOptions(nullptr, 0, 0, "Simulate=true", &session); }, true},
    {"InitWithOptions, bad option",
     [](ViSession) {
         // The resource is one that opens elsewhere in these tests, so the option string, which
         // has no Name=Value form, is what the open must refuse.
         return ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>("sim"), 0, 0, "Nonsense", &session);
     },
     true},
    {"CanConnect", [](ViSession vi) { return ZeltoSwitch_CanConnect(vi, "1!COM", "1!CH1", nullptr); }},
    {"CanConnectEx", [](ViSession vi) { return ZeltoSwitch_CanConnectEx(vi, "1!COM", "1!CH1", nullptr); },
     false, true},
    {"IsDebounced", [](ViSession vi) { return ZeltoSwitch_IsDebounced(vi, nullptr); }, false, true},
    {"IsScanning", [](ViSession vi) { return ZeltoSwitch_IsScanning(vi, nullptr); }, false, true},
    {"self_test", [](ViSession vi) { return ZeltoSwitch_self_test(vi, nullptr, text); }, false, true},
    {"error_query", [](ViSession vi) { return ZeltoSwitch_error_query(vi, nullptr, text); }, false, true},
    {"GetRelayState", [](ViSession vi) { return ZeltoSwitch_GetRelayState(vi, "1!K1", nullptr); }, false,
     true},
    {"GetRelayStates, no actual size",
     [](ViSession vi) { return ZeltoSwitch_GetRelayStates(vi, 0, "1!K1", 4, states, nullptr); }},
    {"GetRelayStates, no array",
     [](ViSession vi) { return ZeltoSwitch_GetRelayStates(vi, 0, "1!K1", 4, nullptr, &i32); }},
    {"GetOdometers, no actual size",
     [](ViSession vi) { return ZeltoSwitch_GetOdometers(vi, "1!K1", 4, states, nullptr); }},
    {"GetOdometers, no array",
     [](ViSession vi) { return ZeltoSwitch_GetOdometers(vi, "1!K1", 4, nullptr, &i32); }},
    {"SelfTestGetStatus",
     [](ViSession vi) { return ZeltoSwitch_SelfTestGetStatus(vi, nullptr, 0, nullptr); }},
    {"GetAttributeViInt32",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, nullptr); },
     false, true},
    {"GetAttributeViReal64",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViReal64(vi, "", IVISWTCH_ATTR_SCAN_DELAY, nullptr); },
     false, true},
    {"GetAttributeViBoolean",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, nullptr); }, false,
     true},
    // bad selectors
    {"getter, range",
     [](ViSession vi) {
         // The selector spans several channels while the call has room for one flag. Its form
         // alone shows this, so the refusal does not depend on a session.
         return ZeltoSwitch_GetAttributeViBoolean(vi, "CH1-CH3", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &flag);
     },
     false, true},
    {"setter, reversed range",
     [](ViSession vi) {
         return ZeltoSwitch_SetAttributeViBoolean(vi, "CH3-CH1", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, VI_TRUE);
     },
     false, true},
    {"getter, levels",
     [](ViSession vi) {
         return ZeltoSwitch_GetAttributeViBoolean(vi, "A,B:X", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &flag);
     },
     false, true},
    {"getter, open bracket",
     [](ViSession vi) {
         return ZeltoSwitch_GetAttributeViReal64(vi, "[CH1", IVISWTCH_ATTR_BANDWIDTH, &real);
     },
     false, true},
    {"getter, unknown channel",
     [](ViSession vi) {
         // Well formed, so its text gives no reason to refuse it: only the session's card, with
         // its four channels, shows that CH9 does not exist. That is why this row lacks the
         // ownArgument flag the malformed selectors around it carry.
         return ZeltoSwitch_GetAttributeViBoolean(vi, "CH9", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &flag);
     }},
    {"getter, only colons",
     [](ViSession vi) {
         return ZeltoSwitch_GetAttributeViBoolean(vi, ":::", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &flag);
     },
     false, true},
    // bad values
    {"unknown attribute", [](ViSession vi) { return ZeltoSwitch_GetAttributeViInt32(vi, "", 1, &i32); },
     false, true},
    {"wrong type",
     [](ViSession vi) { return ZeltoSwitch_GetAttributeViInt64(vi, "", IVISWTCH_ATTR_SCAN_MODE, &i64); },
     false, true},
    {"wrong type, set",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViSession(vi, "", IVI_ATTR_CACHE, 1); }, false, true},
    {"read-only",
     [](ViSession vi) {
         // What is refused is writing to this attribute at all, whatever the value, so it is
         // settled before a session is needed.
         return ZeltoSwitch_SetAttributeViString(vi, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, "x");
     },
     false, true},
    {"bad scan mode",
     [](ViSession vi) { return ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, 77); }},
    {"channel to itself", [](ViSession vi) { return ZeltoSwitch_Connect(vi, "1!CH1", "1!CH1"); }},
    {"unknown channel", [](ViSession vi) { return ZeltoSwitch_ConnectEx(vi, "nowhere", "1!CH1"); }},
    {"null channel", [](ViSession vi) { return ZeltoSwitch_Disconnect(vi, nullptr, nullptr); }},
    {"bad path", [](ViSession vi) { return ZeltoSwitch_SetPath(vi, "->"); }},
    {"bad scan list", [](ViSession vi) { return ZeltoSwitch_ConfigureScanList(vi, "((", 0); }},
    {"bad scan trigger",
     [](ViSession vi) { return ZeltoSwitch_ConfigureScanTriggerEx(vi, -1.0, 9999, 9999); }},
    {"no scan to trigger", [](ViSession vi) { return ZeltoSwitch_SendSoftwareTrigger(vi); }},
    {"unknown relay", [](ViSession vi) { return ZeltoSwitch_CloseRelays(vi, "1!K99"); }},
    {"unknown relay state", [](ViSession vi) { return ZeltoSwitch_GetRelayState(vi, "1!K99", &i32); }},
    {"unknown relay states",
     [](ViSession vi) { return ZeltoSwitch_GetRelayStates(vi, 0, "1!K99", 4, states, &i32); }},
    {"unknown odometer", [](ViSession vi) { return ZeltoSwitch_GetOdometers(vi, "1!K99", 4, states, &i32); }},
    {"no such exclude list", [](ViSession vi) { return ZeltoSwitch_RemovePathLevelExcludeList(vi, "none"); }},
    {"bad log mode", [](ViSession vi) { return ZeltoSwitch_OpenLogFile(vi, "/dev/null", "q"); }},
    {"no stored state", [](ViSession vi) { return ZeltoSwitch_LoadState(vi, -5); }},
    {"channel index", [](ViSession vi) { return ZeltoSwitch_GetChannelName(vi, 999, sizeof text, text); }},
    {"attenuator index",
     [](ViSession vi) { return ZeltoSwitch_GetAttenuatorName(vi, 1, sizeof text, text); }},
    {"parallel I/O index",
     [](ViSession vi) { return ZeltoSwitch_GetParallelIOName(vi, 1, sizeof text, text); }},
    {"unlock not held", [](ViSession vi) { return ZeltoSwitch_UnlockSession(vi, nullptr); }},
};

TEST_F(ErrorRecords, EveryProvokedFailureRecordsItsStatusAndAText) {
    // Two tests walk this table. This one takes the rows as they come on the live session;
    // OwnArgumentsAreRefusedBeforeTheHandle repeats the ownArgument rows on dead handles.
    for (const Provocation& p : kProvocations) {
        // Both records are emptied because the row decides which one is read. An old failure in
        // either could otherwise be taken for this row's.
        ZeltoSwitch_ClearError(vi);
        ZeltoSwitch_ClearError(VI_NULL);
        const ViStatus status = p.call(vi);
        if (status >= 0) {
            // An open that succeeded against expectation has left a live session behind. It is
            // closed here because TearDown knows only the fixture's own handle.
            if (p.noSession && session != VI_NULL) ZeltoSwitch_close(session);
            ADD_FAILURE() << p.name << " did not fail (0x" << std::hex << status << ")";
            // Goes on with the next row, so one call that wrongly succeeds does not hide the
            // results of the rest.
            continue;
        }
        expectRecorded(status, p.noSession ? VI_NULL : vi, p.name);
    }
}

// A function refuses its own arguments before it looks for the session: on a closed handle and on
// one never given it answers as on the live session, a selector as a null pointer, with the same text,
// in VI_NULL's record.
TEST_F(ErrorRecords, OwnArgumentsAreRefusedBeforeTheHandle) {
    const ViSession closed = closedHandle();
    ASSERT_NE(closed, VI_NULL);
    int rows = 0;
    for (const Provocation& p : kProvocations) {
        if (!p.ownArgument) continue;
        ++rows;
        ZeltoSwitch_ClearError(vi);
        // The live answer serves as the reference, so the table needs no expected status or text.
        // Its record is read at once, before another call can change it.
        const ViStatus live = p.call(vi);
        const Record onLive = readRecord(vi);
        for (const ViSession handle : {closed, kNeverGiven}) {
            const std::string what = std::string(p.name) + " on handle " + std::to_string(handle);
            ZeltoSwitch_ClearError(VI_NULL);
            // Had the handle been looked up first, the answer would be kInvalid with "Invalid
            // session handle." and would differ from the live one in status, code and text.
            EXPECT_EQ(static_cast<unsigned>(p.call(handle)), static_cast<unsigned>(live)) << what;
            const Record r = readRecord(VI_NULL);
            EXPECT_EQ(static_cast<unsigned>(r.code), static_cast<unsigned>(onLive.code)) << what;
            EXPECT_EQ(r.text, onLive.text) << what;
        }
    }
    // Guards the flags: a row that lost its ownArgument mark would drop out of the loop unnoticed.
    // The 18 are six missing output pointers of plain functions, three of attribute getters, five
    // malformed selectors, and four refusals over the attribute itself (unknown, wrong type read,
    // wrong type set, read-only). Adding such a row means raising the number.
    EXPECT_EQ(rows, 18);
}

// Two threads fail on one session while a third reads its record: each failure, with its own index
// in its text, is written once and whole, so every record read is one failure's own detailed text
// and no failure is read twice.
TEST_F(ErrorRecords, EachFailureIsOneRecordWhateverReadsMeanwhile) {
    constexpr int kFailures = 10000;
    // Whichever comes first ends a failing thread: its 10000 calls or these two seconds. A slow
    // machine therefore makes fewer failures instead of running long, and the checks below do not
    // count on a fixed number.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Counts the threads still failing, so it must equal the number started below. Set higher, the
    // reading loop would not end; set lower, it would stop early.
    std::atomic<int> failing{2};
    std::vector<std::thread> failers;
    // The thread number is captured by value, because the loop variable changes and goes away
    // while the threads run.
    for (int t = 0; t < 2; ++t)
        failers.emplace_back([&, t] {
            char name[64];
            // The index is unique across both threads: thread 0 uses the even numbers 1000, 1002
            // and so on, thread 1 the odd ones 1001, 1003, up to 20999. All lie far beyond the
            // card's four channels, so each call fails, and the number in a text identifies one
            // call.
            for (int i = 0; i < kFailures && std::chrono::steady_clock::now() < deadline; ++i)
                ZeltoSwitch_GetChannelName(vi, 1000 + 2 * i + t, sizeof name, name);
            --failing;
        });
    std::set<int> seen;
    int found = 0, foreign = 0, twice = 0;
    std::string example;
    const std::regex own(
        R"(^ZeltoSwitch: Invalid value '(\d+)' for method 'get_Name', parameter 'Index'\.$)");
    const auto readOnce = [&] {
        const Record r = readRecord(vi);
        // Nothing was waiting. The reader often outruns the failing threads, so an empty read is
        // neither counted nor an error.
        if (r.code == 0) return;
        ++found;
        std::smatch m;
        // regex_match needs the whole text to fit, so one that is cut short or mixed from two
        // failures counts as foreign. It also fills m, which is why the index may be used only
        // past this return. A code and text from different calls are caught only when one of them
        // is not this failure's.
        if (r.code != static_cast<ViStatus>(0xBFFA0010) || !std::regex_match(r.text, m, own)) {
            ++foreign;
            example = r.text;
            return;
        }
        // insert reports false when the index is already there. A text with '1003', say, may come
        // up once; a second time means that reading did not clear the record or that the failure
        // was written again.
        if (!seen.insert(std::stoi(m[1])).second) ++twice;
    };
    // The main thread is the only reader, so seen and the counters need no lock.
    while (failing.load() != 0)
        readOnce();
    for (std::thread& f : failers)
        f.join();
    // With the failing threads joined, this takes a failure recorded after the loop's last read.
    readOnce();
    // Without a single record the two checks below would pass having tested nothing. Only one is
    // asked for, since a failure may go unread when the other thread fails before the next read.
    EXPECT_GT(found, 0);
    EXPECT_EQ(foreign, 0) << "of " << found << " records, for example \"" << example << "\"";
    EXPECT_EQ(twice, 0) << "failures read twice";
}

// A failure that reaches the end of its call without a text of its own is recorded with its
// status's text when that text has nothing to fill, and never with an unfilled template.
TEST(SessionErrorText, AStatusWithoutItsCallersTextIsRecordedWithoutInserts) {
    // Matches a placeholder: a percent sign followed by a digit from 1 to 9 or by s.
    const std::regex insert("%[1-9s]");
    for (const ivic::StatusRow& row : ivic::statusRows()) {
        // Successes and warnings are passed over, as only negative statuses are failures.
        if (row.status >= 0) continue;
        // The null text stands for a failure that brings none of its own. The record is written
        // directly, so no session or module is needed, and readRecord empties it again before the
        // next row.
        ivic::setSessionError(VI_NULL, row.status, nullptr);
        const Record r = readRecord(VI_NULL);
        EXPECT_EQ(static_cast<unsigned>(r.code), static_cast<unsigned>(row.status));
        EXPECT_FALSE(r.text.empty());
        EXPECT_FALSE(std::regex_search(r.text, insert)) << std::hex << row.status << ": " << r.text;
        // A text without placeholders must arrive word for word. For one that has them the wording
        // is left open: it must only be non-empty and show no placeholder.
        if (!std::regex_search(std::string(row.text), insert)) {
            EXPECT_EQ(r.text, row.text);
        }
    }
}

} // namespace
