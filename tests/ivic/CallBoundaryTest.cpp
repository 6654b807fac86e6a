// No C++ exception leaves an exported function: whatever throws below the C face, from the driver
// object or from memory running out, comes back as a status with its text.
#include <atomic>
#include <fstream>
#include <functional>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FailingAllocation.h"
#include "IvicFixture.h"

namespace ivic::test {
namespace {

constexpr ViStatus kOutOfMemory = static_cast<ViStatus>(0xBFFA0056);
constexpr ViStatus kInternalError = static_cast<ViStatus>(0xBFFA51A0);

// Texts long enough that turning them into BSTRs takes memory of the heap.
constexpr const char* kLong = "a name long enough to need an allocation of its own";

// Sessions opened by the open functions of the table, closed by the test afterwards.
std::vector<ViSession> opened;

// Opens one more session beside the one the test holds. The table's calls return only a status, so
// the handle is kept in opened for the test to close; otherwise its driver object would outlive
// the call.
ViStatus openOne(bool withOptions) {
    char resource[] = "SIM";
    ViSession session = VI_NULL;
    const ViStatus s = withOptions
                           ? ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, kLong, &session)
                           : ZeltoSwitch_init(resource, VI_FALSE, VI_FALSE, &session);
    // Recorded whenever a handle was given, whatever the status says.
    if (session != VI_NULL) opened.push_back(session);
    return s;
}

struct ExportedCall {
    // Must be the exported name exactly: it is compared with the header and looked up in the sets
    // of exceptions below.
    const char* name;
    // Takes the session to call on; the two opening functions ignore it.
    std::function<ViStatus(ViSession)> call;
};

// Every exported function, called on a session with arguments that reach the driver object where
// the function has one to reach.
std::vector<ExportedCall> exportedCalls() {
    // Static, so that the lambdas can use these outputs without a capture and after this function
    // has returned. All calls share them, so two threads must not run calls from the table at the
    // same time.
    static char text[512];
    static ViInt32 values[8];
    static ViInt32 count, number;
    static ViInt16 result;
    static ViInt64 wide;
    static ViReal64 real;
    static ViBoolean flag;
    static ViSession other;
    static ViStatus code;
    return {
        {"ZeltoSwitch_init", [](ViSession) { return openOne(false); }},
        {"ZeltoSwitch_InitWithOptions", [](ViSession) { return openOne(true); }},
        {"ZeltoSwitch_close", [](ViSession vi) { return ZeltoSwitch_close(vi); }},
        {"ZeltoSwitch_LockSession", [](ViSession vi) { return ZeltoSwitch_LockSession(vi, &flag); }},
        {"ZeltoSwitch_UnlockSession", [](ViSession vi) { return ZeltoSwitch_UnlockSession(vi, nullptr); }},
        {"ZeltoSwitch_GetError",
         [](ViSession vi) { return ZeltoSwitch_GetError(vi, &code, sizeof text, text); }},
        {"ZeltoSwitch_ClearError", [](ViSession vi) { return ZeltoSwitch_ClearError(vi); }},
        {"ZeltoSwitch_GetAttributeViInt32",
         [](ViSession vi) {
             return ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &number);
         }},
        {"ZeltoSwitch_GetAttributeViInt64",
         [](ViSession vi) {
             // The scan mode is no Int64, so this call ends at the type check; it is listed in
             // kRefusedFirst for that.
             return ZeltoSwitch_GetAttributeViInt64(vi, "", IVISWTCH_ATTR_SCAN_MODE, &wide);
         }},
        {"ZeltoSwitch_GetAttributeViReal64",
         [](ViSession vi) { return ZeltoSwitch_GetAttributeViReal64(vi, "", 1250025, &real); }},
        {"ZeltoSwitch_GetAttributeViBoolean",
         [](ViSession vi) { return ZeltoSwitch_GetAttributeViBoolean(vi, "CH1,CH2,CH3", 1250001, &flag); }},
        {"ZeltoSwitch_GetAttributeViSession",
         [](ViSession vi) {
             return ZeltoSwitch_GetAttributeViSession(vi, "", IVISWTCH_ATTR_SCAN_MODE, &other);
         }},
        {"ZeltoSwitch_GetAttributeViString",
         [](ViSession vi) { return ZeltoSwitch_GetAttributeViString(vi, "", 1050304, sizeof text, text); }},
        {"ZeltoSwitch_SetAttributeViInt32",
         [](ViSession vi) { return ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, 1); }},
        {"ZeltoSwitch_SetAttributeViInt64",
         [](ViSession vi) { return ZeltoSwitch_SetAttributeViInt64(vi, "", IVISWTCH_ATTR_SCAN_MODE, 1); }},
        {"ZeltoSwitch_SetAttributeViReal64",
         [](ViSession vi) { return ZeltoSwitch_SetAttributeViReal64(vi, "", 1250025, 0.5); }},
        {"ZeltoSwitch_SetAttributeViBoolean",
         [](ViSession vi) { return ZeltoSwitch_SetAttributeViBoolean(vi, "[CH1,CH2]", 1250001, VI_TRUE); }},
        {"ZeltoSwitch_SetAttributeViSession",
         [](ViSession vi) { return ZeltoSwitch_SetAttributeViSession(vi, "", IVISWTCH_ATTR_SCAN_MODE, 1); }},
        {"ZeltoSwitch_SetAttributeViString",
         [](ViSession vi) { return ZeltoSwitch_SetAttributeViString(vi, "", 1250020, kLong); }},
        {"ZeltoSwitch_CanConnect",
         [](ViSession vi) { return ZeltoSwitch_CanConnect(vi, kLong, kLong, &number); }},
        {"ZeltoSwitch_CanConnectEx",
         [](ViSession vi) { return ZeltoSwitch_CanConnectEx(vi, kLong, kLong, nullptr); }},
        {"ZeltoSwitch_Connect", [](ViSession vi) { return ZeltoSwitch_Connect(vi, kLong, kLong); }},
        {"ZeltoSwitch_ConnectEx", [](ViSession vi) { return ZeltoSwitch_ConnectEx(vi, kLong, kLong); }},
        {"ZeltoSwitch_Disconnect", [](ViSession vi) { return ZeltoSwitch_Disconnect(vi, kLong, kLong); }},
        {"ZeltoSwitch_DisconnectEx", [](ViSession vi) { return ZeltoSwitch_DisconnectEx(vi, kLong, kLong); }},
        {"ZeltoSwitch_DisconnectAll", [](ViSession vi) { return ZeltoSwitch_DisconnectAll(vi); }},
        {"ZeltoSwitch_DisconnectAllEx", [](ViSession vi) { return ZeltoSwitch_DisconnectAllEx(vi); }},
        {"ZeltoSwitch_WaitForDebounce", [](ViSession vi) { return ZeltoSwitch_WaitForDebounce(vi, 10); }},
        {"ZeltoSwitch_WaitForDebounceEx", [](ViSession vi) { return ZeltoSwitch_WaitForDebounceEx(vi, 10); }},
        {"ZeltoSwitch_GetPath", [](ViSession vi) { return ZeltoSwitch_GetPath(vi, kLong, kLong, 4, text); }},
        {"ZeltoSwitch_GetPathEx",
         [](ViSession vi) { return ZeltoSwitch_GetPathEx(vi, kLong, kLong, 4, text); }},
        {"ZeltoSwitch_SetPath", [](ViSession vi) { return ZeltoSwitch_SetPath(vi, kLong); }},
        {"ZeltoSwitch_SetPathEx", [](ViSession vi) { return ZeltoSwitch_SetPathEx(vi, kLong); }},
        {"ZeltoSwitch_IsDebounced", [](ViSession vi) { return ZeltoSwitch_IsDebounced(vi, &flag); }},
        {"ZeltoSwitch_AbortScan", [](ViSession vi) { return ZeltoSwitch_AbortScan(vi); }},
        {"ZeltoSwitch_AbortScanEx", [](ViSession vi) { return ZeltoSwitch_AbortScanEx(vi); }},
        {"ZeltoSwitch_InitiateScan", [](ViSession vi) { return ZeltoSwitch_InitiateScan(vi); }},
        {"ZeltoSwitch_InitiateScanEx", [](ViSession vi) { return ZeltoSwitch_InitiateScanEx(vi); }},
        {"ZeltoSwitch_SendSoftwareTrigger", [](ViSession vi) { return ZeltoSwitch_SendSoftwareTrigger(vi); }},
        {"ZeltoSwitch_SendSoftwareTriggerEx",
         [](ViSession vi) { return ZeltoSwitch_SendSoftwareTriggerEx(vi); }},
        {"ZeltoSwitch_WaitForScanComplete",
         [](ViSession vi) { return ZeltoSwitch_WaitForScanComplete(vi, 10); }},
        {"ZeltoSwitch_WaitForScanCompleteEx",
         [](ViSession vi) { return ZeltoSwitch_WaitForScanCompleteEx(vi, 10); }},
        {"ZeltoSwitch_ConfigureScanList",
         [](ViSession vi) { return ZeltoSwitch_ConfigureScanList(vi, kLong, 0); }},
        {"ZeltoSwitch_ConfigureScanListEx",
         [](ViSession vi) { return ZeltoSwitch_ConfigureScanListEx(vi, kLong, 0); }},
        {"ZeltoSwitch_ConfigureScanTrigger",
         [](ViSession vi) { return ZeltoSwitch_ConfigureScanTrigger(vi, 0.1, 1, 0); }},
        {"ZeltoSwitch_ConfigureScanTriggerEx",
         [](ViSession vi) { return ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.1, 1, 0); }},
        {"ZeltoSwitch_IsScanning", [](ViSession vi) { return ZeltoSwitch_IsScanning(vi, &flag); }},
        {"ZeltoSwitch_SetContinuousScan",
         [](ViSession vi) { return ZeltoSwitch_SetContinuousScan(vi, VI_TRUE); }},
        {"ZeltoSwitch_reset", [](ViSession vi) { return ZeltoSwitch_reset(vi); }},
        {"ZeltoSwitch_ResetWithDefaults", [](ViSession vi) { return ZeltoSwitch_ResetWithDefaults(vi); }},
        {"ZeltoSwitch_Disable", [](ViSession vi) { return ZeltoSwitch_Disable(vi); }},
        {"ZeltoSwitch_self_test", [](ViSession vi) { return ZeltoSwitch_self_test(vi, &result, text); }},
        {"ZeltoSwitch_error_query", [](ViSession vi) { return ZeltoSwitch_error_query(vi, &number, text); }},
        {"ZeltoSwitch_revision_query",
         [](ViSession vi) { return ZeltoSwitch_revision_query(vi, text, text + 256); }},
        {"ZeltoSwitch_error_message",
         [](ViSession vi) { return ZeltoSwitch_error_message(vi, static_cast<ViStatus>(0xBFFA51A4), text); }},
        {"ZeltoSwitch_InvalidateAllAttributes",
         [](ViSession vi) { return ZeltoSwitch_InvalidateAllAttributes(vi); }},
        {"ZeltoSwitch_ClearInterchangeWarnings",
         [](ViSession vi) { return ZeltoSwitch_ClearInterchangeWarnings(vi); }},
        {"ZeltoSwitch_ResetInterchangeCheck",
         [](ViSession vi) { return ZeltoSwitch_ResetInterchangeCheck(vi); }},
        {"ZeltoSwitch_GetNextCoercionRecord",
         [](ViSession vi) { return ZeltoSwitch_GetNextCoercionRecord(vi, sizeof text, text); }},
        {"ZeltoSwitch_GetNextInterchangeWarning",
         [](ViSession vi) { return ZeltoSwitch_GetNextInterchangeWarning(vi, sizeof text, text); }},
        {"ZeltoSwitch_CloseRelays", [](ViSession vi) { return ZeltoSwitch_CloseRelays(vi, kLong); }},
        {"ZeltoSwitch_OpenRelays", [](ViSession vi) { return ZeltoSwitch_OpenRelays(vi, kLong); }},
        {"ZeltoSwitch_ExternalConnection",
         [](ViSession vi) { return ZeltoSwitch_ExternalConnection(vi, kLong, kLong); }},
        {"ZeltoSwitch_AddPathLevelExcludeList",
         [](ViSession vi) { return ZeltoSwitch_AddPathLevelExcludeList(vi, kLong, kLong); }},
        {"ZeltoSwitch_AddRelayLevelExcludeList",
         [](ViSession vi) { return ZeltoSwitch_AddRelayLevelExcludeList(vi, kLong, kLong); }},
        {"ZeltoSwitch_RemovePathLevelExcludeList",
         [](ViSession vi) { return ZeltoSwitch_RemovePathLevelExcludeList(vi, kLong); }},
        {"ZeltoSwitch_RemoveRelayLevelExcludeList",
         [](ViSession vi) { return ZeltoSwitch_RemoveRelayLevelExcludeList(vi, kLong); }},
        {"ZeltoSwitch_LoadState", [](ViSession vi) { return ZeltoSwitch_LoadState(vi, 1); }},
        {"ZeltoSwitch_OpenLogFile", [](ViSession vi) { return ZeltoSwitch_OpenLogFile(vi, kLong, "w"); }},
        {"ZeltoSwitch_CloseLogFile", [](ViSession vi) { return ZeltoSwitch_CloseLogFile(vi); }},
        {"ZeltoSwitch_GetRelayState",
         [](ViSession vi) { return ZeltoSwitch_GetRelayState(vi, kLong, &number); }},
        {"ZeltoSwitch_GetRelayStates",
         [](ViSession vi) { return ZeltoSwitch_GetRelayStates(vi, 0, kLong, 8, values, &count); }},
        {"ZeltoSwitch_GetOdometers",
         [](ViSession vi) { return ZeltoSwitch_GetOdometers(vi, kLong, 8, values, &count); }},
        {"ZeltoSwitch_SelfTestInitiate", [](ViSession vi) { return ZeltoSwitch_SelfTestInitiate(vi); }},
        {"ZeltoSwitch_SelfTestGetStatus",
         [](ViSession vi) { return ZeltoSwitch_SelfTestGetStatus(vi, &number, sizeof text, text); }},
        {"ZeltoSwitch_ResetLatchedStatus", [](ViSession vi) { return ZeltoSwitch_ResetLatchedStatus(vi); }},
        {"ZeltoSwitch_GetChannelName",
         [](ViSession vi) { return ZeltoSwitch_GetChannelName(vi, 1, sizeof text, text); }},
        {"ZeltoSwitch_GetAttenuatorName",
         [](ViSession vi) { return ZeltoSwitch_GetAttenuatorName(vi, 1, sizeof text, text); }},
        {"ZeltoSwitch_GetParallelIOName",
         [](ViSession vi) { return ZeltoSwitch_GetParallelIOName(vi, 1, sizeof text, text); }},
    };
}

// The functions whose arguments above are refused before any session is looked for.
const std::set<std::string> kRefusedFirst = {
    "ZeltoSwitch_GetAttributeViInt64", "ZeltoSwitch_GetAttributeViSession", // no attribute of these types
    "ZeltoSwitch_SetAttributeViInt64", "ZeltoSwitch_SetAttributeViSession",
    "ZeltoSwitch_CanConnectEx", // its null output
};

// The functions that never reach the driver object with the arguments above.
const std::set<std::string> kDriverless = [] {
    // These work on the session's lock and its recorded error, or only look up a text, so a driver
    // that throws cannot affect them.
    std::set<std::string> names = {"ZeltoSwitch_LockSession", "ZeltoSwitch_UnlockSession",
                                   "ZeltoSwitch_GetError", "ZeltoSwitch_ClearError",
                                   "ZeltoSwitch_error_message"};
    // A call refused for its arguments does not get as far as the driver either. kRefusedFirst is
    // defined earlier in the same file and is therefore already built when this initialiser runs.
    names.insert(kRefusedFirst.begin(), kRefusedFirst.end());
    return names;
}();

// Tells the functions that make a session from those that use one. Their errors are recorded under
// VI_NULL, since a failed open has no handle to hold them.
bool isOpen(const std::string& name) {
    return name == "ZeltoSwitch_init" || name == "ZeltoSwitch_InitWithOptions";
}

TEST(CallBoundaryTable, NamesEveryFunctionOfThePublicHeader) {
    std::ifstream header(std::string(ZELTO_TEST_DATA_DIR) + "/../../include/ZeltoSwitch.h");
    ASSERT_TRUE(header) << "the public header";
    std::stringstream all;
    all << header.rdbuf();
    const std::string text = all.str();
    std::set<std::string> declared;
    // Matches each ZeltoSwitch_ name followed by an opening parenthesis. Constants are spelled in
    // capitals and do not match, but a function written with a parenthesis in a header comment
    // would count as declared.
    const std::regex function(R"(\b(ZeltoSwitch_\w+)\s*\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), function); it != std::sregex_iterator();
         ++it)
        declared.insert((*it)[1]);
    std::set<std::string> called;
    for (const ExportedCall& c : exportedCalls())
        called.insert(c.name);
    // A new exported function needs both a row in the table and a new number here.
    EXPECT_EQ(declared.size(), 79u);
    // Equality works both ways: a function without a row fails, and so does a row whose function
    // has left the header.
    EXPECT_EQ(called, declared);
}

constexpr ViStatus kInvalidHandle = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
constexpr ViSession kNeverGiven = 0x7FFF0000;

// After close the handle is unknown to every function that takes a session, whatever the lock
// flag: on the thread that used the session last, on another thread that used it, and on a thread
// that never did, each function answers as for a handle never given.
TEST_F(IvicSession, AClosedHandleIsUnknownToEveryFunctionOnEveryThread) {
    open();
    // A copy, because vi is reset once the session is closed.
    const ViSession closed = vi;
    // Orders the two threads: 1 means that the other thread has used the session, 2 that this
    // thread has closed it.
    std::atomic<int> step{0};
    const auto everyCall = [closed](const char* where) {
        // The flag tells the lock functions whether the caller already has the lock. Both values
        // are tried, so that neither becomes a way past the handle check.
        for (ViBoolean flag : {VI_TRUE, VI_FALSE}) {
            ViBoolean has = flag;
            EXPECT_EQ(ZeltoSwitch_LockSession(closed, &has), kInvalidHandle) << "flag " << int(flag) << where;
            // A failed call must leave the flag as the caller set it.
            EXPECT_EQ(has, flag) << where;
            EXPECT_EQ(ZeltoSwitch_UnlockSession(closed, &has), kInvalidHandle)
                << "flag " << int(flag) << where;
        }
        for (const ExportedCall& c : exportedCalls()) {
            // The opening functions ignore the handle and would only create new sessions.
            if (isOpen(c.name) || std::string(c.name) == "ZeltoSwitch_error_message") continue;
            const ViStatus status = c.call(closed);
            // Comparing with a handle that was never given also covers the functions that refuse
            // their arguments first: they return some other status, but it must be the same one
            // for both handles.
            EXPECT_EQ(status, c.call(kNeverGiven)) << c.name << where;
            if (kRefusedFirst.count(c.name) == 0) {
                EXPECT_EQ(status, kInvalidHandle) << c.name << where;
            }
        }
    };
    std::thread user([&] {
        // Gives this thread a past with the session before it is closed, so that anything
        // remembered for the thread would show up later.
        EXPECT_EQ(ZeltoSwitch_Connect(closed, "CH1", "R1"), VI_SUCCESS);
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        everyCall(", on another thread that used the session");
    });
    while (step.load() != 1)
        std::this_thread::yield();
    ViBoolean has = VI_FALSE;
    // The session is closed while this thread holds its lock, and the lock is never released
    // separately.
    ASSERT_EQ(ZeltoSwitch_LockSession(vi, &has), VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    vi = VI_NULL;
    // Set only after close has returned, so the waiting thread cannot make its calls on a session
    // that is still open.
    step = 2;
    // Joined before the next round because the table's calls share their output buffers.
    user.join();
    everyCall(", on the thread that closed it");
    std::thread(everyCall, ", on a new thread").join();
    // Shows that no call of the three rounds opened a session that nobody would close.
    EXPECT_TRUE(opened.empty());
}

// A driver whose QueryInterface throws what the test chose, for every interface but IUnknown
// (what the global interface table asks for); every function that reaches the driver asks it
// for an interface.
struct ThrowingDriver : FakeDriver {
    // Static because the registered factory creates the driver objects and the test never holds
    // one. While it is empty, the driver behaves like the plain fake.
    static inline std::function<void()> raise;
    static inline int raised = 0;
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // IUnknown is let through, so that the call fails where it asks for a real interface and
        // not while the object is being fetched.
        if (raise && riid != IUnknown::iid) {
            // Counted before the throw, since nothing after raise() runs.
            ++raised;
            raise();
        }
        return FakeDriver::QueryInterface(riid, object);
    }
};

struct Thrown {
    const char* label;
    std::function<void()> raise;
    // The status that the C function must return and also record.
    ViStatus status;
    const char* text;
};

class ExceptionsAtTheBoundary : public IvicSession, public ::testing::WithParamInterface<Thrown> {
protected:
    // Replaces the registered driver class after the base set-up, so that each later open()
    // creates a ThrowingDriver. The cast goes through IIviDriver to say which IUnknown base the
    // factory hands out.
    void SetUp() override {
        IvicSession::SetUp();
        driverClass = std::make_unique<DriverClassRegistration>(
            [] { return static_cast<IUnknown*>(static_cast<IIviDriver*>(new ThrowingDriver)); });
    }
    void TearDown() override {
        // Disarmed first, so that closing the sessions left over does not throw as well; they are
        // closed while the base fixture is still in place.
        ThrowingDriver::raise = nullptr;
        for (ViSession s : opened)
            ZeltoSwitch_close(s);
        opened.clear();
        IvicSession::TearDown();
    }
};

TEST_P(ExceptionsAtTheBoundary, BecomeTheirStatusAndText) {
    // Each function gets a session of its own, because some calls close it or change its state.
    for (const ExportedCall& c : exportedCalls()) {
        SCOPED_TRACE(c.name);
        open();
        ZeltoSwitch_ClearError(vi);
        // Both records are emptied, as the opening functions report under VI_NULL and the others
        // under the session. An older error left there could be taken for the new one.
        ZeltoSwitch_ClearError(VI_NULL);
        ThrowingDriver::raised = 0;
        // Armed only after open(), which needs a working driver itself.
        ThrowingDriver::raise = GetParam().raise;
        ViStatus status = VI_SUCCESS;
        // Without this catch an escaping exception would end the whole test, and the functions
        // after it would go unchecked.
        try {
            status = c.call(vi);
        } catch (...) {
            ADD_FAILURE() << "an exception left " << c.name;
        }
        // Disarmed before the error is read and the session closed, so that only the call under
        // test meets the exception.
        ThrowingDriver::raise = nullptr;
        if (kDriverless.count(c.name)) {
            EXPECT_EQ(ThrowingDriver::raised, 0);
        } else {
            // Guards the checks that follow: a call that stopped early for some other reason would
            // prove nothing about exceptions.
            EXPECT_GT(ThrowingDriver::raised, 0) << "the call did not reach the driver";
            EXPECT_EQ(status, GetParam().status);
            EXPECT_EQ(error(isOpen(c.name) ? VI_NULL : vi),
                      std::make_pair(GetParam().status, std::string(GetParam().text)));
        }
        // A session left half-closed by the exception closes now.
        ZeltoSwitch_close(vi);
        vi = VI_NULL;
    }
}

// bad_alloc is a standard exception too, but must get the memory status and not the internal one.
// Any other standard exception puts its what() text into the message, so "scripted failure" gains
// the prefix and a full stop; a thrown int has no text and is called unknown. The labels become
// part of the test names, so they must be distinct and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExceptionsAtTheBoundary,
    ::testing::Values(Thrown{"memory", [] { throw std::bad_alloc(); }, kOutOfMemory,
                             "Could not allocate necessary memory."},
                      Thrown{"standard", [] { throw std::runtime_error("scripted failure"); }, kInternalError,
                             "An internal error has occurred: scripted failure."},
                      Thrown{"other", [] { throw 42; }, kInternalError,
                             "An internal error has occurred: unknown exception."}),
    [](const auto& info) { return std::string(info.param.label); });

// Each allocation a call makes fails in turn: the call returns, and a memory failure that reached
// the C face is the driver's memory status with its text.
TEST_F(IvicSession, MemoryRunningOutAnywhereInACallGivesAStatus) {
    if (!allocationFailuresAvailable()) GTEST_SKIP() << "the sanitizer keeps its own operator new";
    int memoryStatuses = 0;
    for (const ExportedCall& c : exportedCalls()) {
        // The limit only stops a runaway loop; normally the break at the end leaves it.
        for (unsigned nth = 1; nth < 400; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(nth));
            char resource[] = "SIM";
            // Opened afresh in each round, because the failed call before may have left its
            // session in any state, and before the failure is armed, so that only allocations of
            // the call under test are counted.
            ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, "", &vi), VI_SUCCESS);
            ZeltoSwitch_ClearError(vi);
            ZeltoSwitch_ClearError(VI_NULL);
            ViStatus status = VI_SUCCESS;
            bool escaped = false;
            // Armed as late as possible: the trace text and the resource string above are already
            // built and cannot use up the count.
            failAllocation(nth);
            try {
                status = c.call(vi);
            } catch (...) {
                escaped = true;
            }
            // Taken straight after the call and followed by disarming, because the checks below
            // allocate memory of their own when they compare or report texts.
            const bool failed = allocationFailed();
            failAllocation(0);
            EXPECT_FALSE(escaped) << "an exception left the function";
            EXPECT_NE(status, kInternalError) << "a memory failure is no internal error";
            // Other statuses are accepted, since a call may get over a failed allocation or finish
            // before reaching it. Only a reported memory failure must carry the right text.
            if (status == kOutOfMemory) {
                ++memoryStatuses;
                EXPECT_EQ(error(isOpen(c.name) ? VI_NULL : vi),
                          std::make_pair(kOutOfMemory, std::string("Could not allocate necessary memory.")));
            }
            // A call that opened a session may have succeeded in spite of the failure, so its
            // handle is closed before the driver objects are counted.
            for (ViSession s : opened)
                ZeltoSwitch_close(s);
            opened.clear();
            // The status is ignored: when the function under test was close itself, the handle may
            // already be gone.
            ZeltoSwitch_close(vi);
            vi = VI_NULL;
            // With both kinds of session closed, no object may remain. One that does was lost on
            // the way out of the failed call.
            EXPECT_EQ(FakeDriver::alive.load(), 0) << "a driver object was left behind";
            // A call that makes three allocations fails in rounds 1 to 3; in round 4 nothing
            // fails, which shows that every allocation has had its turn.
            if (!failed) break; // the call made fewer allocations than that
        }
    }
    // Shows that the injected failures really reached the C interface; without it, the test would
    // pass even if no call ever reported one.
    EXPECT_GT(memoryStatuses, 0);
}

} // namespace
} // namespace ivic::test
