/*
 * Checks the exported C functions of a session against a fake driver. A test opens a session,
 * calls a function, and compares the status and outputs with what the fake recorded in `last` and
 * with the error record that `error` reads. Reading that record empties it, so the order of the
 * checks matters. Failures that leave no session are read under VI_NULL instead of a handle. The
 * last test needs no session: it copies a safe array straight into a caller's buffer.
 */
#include <thread>

#include "IvicFixture.h"
#include "ivic/bridge/StringMarshal.h"
#include "platform/Apartment.h"

namespace ivic::test {
namespace {

constexpr ViStatus kInvalidHandle = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

TEST_F(IvicSession, OpenPassesTheArgumentsAndCloseReleasesTheDriver) {
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(rsrc("PXI0::SIM"), 2, VI_FALSE, "Simulate=true", &vi), VI_SUCCESS);
    ASSERT_NE(vi, VI_NULL);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->resource, "PXI0::SIM");
    EXPECT_EQ(last->options, "Simulate=true");
    EXPECT_EQ(last->idQuery, VARIANT_TRUE); // any non-zero value
    EXPECT_EQ(last->reset, VARIANT_FALSE);
    // The count of live fakes proves the release: 1 while the session is open, 0 after its close.
    // What `last` recorded is therefore read before the close.
    EXPECT_EQ(FakeDriver::alive.load(), 1);

    ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    EXPECT_EQ(FakeDriver::alive.load(), 0);
    // The handle is gone: no driver method runs any more.
    EXPECT_EQ(ZeltoSwitch_close(vi), kInvalidHandle);
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), kInvalidHandle);
    // Starts as VI_TRUE so that the VI_FALSE below shows the output being cleared even though the
    // handle is refused.
    ViBoolean debounced = VI_TRUE;
    EXPECT_EQ(ZeltoSwitch_IsDebounced(vi, &debounced), kInvalidHandle);
    EXPECT_EQ(debounced, VI_FALSE);
    vi = VI_NULL;
}

TEST_F(IvicSession, InitWithEmptyOptionsAndNullPointers) {
    EXPECT_EQ(ZeltoSwitch_init(kSim, VI_FALSE, VI_TRUE, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(ZeltoSwitch_InitWithOptions(kSim, VI_FALSE, VI_TRUE, "", nullptr),
              ZELTOSWITCH_ERROR_NULL_POINTER);
    // The first of the two is kept for VI_NULL, until it is read.
    EXPECT_EQ(error(VI_NULL),
              std::make_pair(ZELTOSWITCH_ERROR_NULL_POINTER, std::string("Parameter Vi is VI_NULL.")));
    EXPECT_EQ(error(VI_NULL).first, 0);
    EXPECT_EQ(last, nullptr) << "a null session pointer creates no driver";

    ASSERT_EQ(ZeltoSwitch_init(kSim, VI_FALSE, VI_TRUE, &vi), VI_SUCCESS);
    EXPECT_EQ(last->options, "");
    EXPECT_EQ(last->reset, VARIANT_TRUE);
}

TEST_F(IvicSession, FailedInitializeLeavesNoSessionAndKeepsTheTextForNull) {
    // The failure keeps its low half, 0x4424, while its upper half changes from 0x8004 to 0xBFFA.
    nextInitializeResult = hresultFromBits(0x80044424);
    // A non-zero start value, so that VI_NULL afterwards can only come from the failed call.
    vi = 1234;
    EXPECT_EQ(ZeltoSwitch_InitWithOptions(kSim, VI_FALSE, VI_FALSE, "Simulate=true", &vi),
              static_cast<ViStatus>(0xBFFA4424));
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_EQ(error(VI_NULL),
              std::make_pair(static_cast<ViStatus>(0xBFFA4424),
                             std::string("ZeltoSwitch: Must specify slot number(s) when simulating.")));
}

TEST_F(IvicSession, InitializeWarningOpensTheSessionWithTheWarning) {
    // The sign bit is clear, so this result is a success with a warning: the session opens and the
    // text is kept under its own handle, not under VI_NULL. Here the low half changes too, from
    // 0x7066 to 0x0066.
    nextInitializeResult = hresultFromBits(0x00047066);
    EXPECT_EQ(ZeltoSwitch_InitWithOptions(kSim, VI_FALSE, VI_TRUE, "", &vi),
              static_cast<ViStatus>(0x3FFA0066));
    ASSERT_NE(vi, VI_NULL);
    EXPECT_EQ(error(vi), std::make_pair(static_cast<ViStatus>(0x3FFA0066),
                                        std::string("ZeltoSwitch: reset is not supported")));
}

TEST_F(IvicSession, NoDriverClassIsTheGenericFailureNamingTheResult) {
    // Without a class the creation itself fails with 0x80040154, COM's "class not registered".
    // That result is not turned into a 0xBFFA status; the caller gets 0x80000000, and only the
    // text tells which result it was.
    driverClass.reset();
    EXPECT_EQ(ZeltoSwitch_init(kSim, VI_FALSE, VI_FALSE, &vi), static_cast<ViStatus>(0x80000000));
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_EQ(error(VI_NULL),
              std::make_pair(static_cast<ViStatus>(0x80000000),
                             std::string("An internal error has occurred: HRESULT 0x80040154.")));
}

TEST_F(IvicSession, ComFailureGivesTheMappedStatusAndTheComText) {
    open();
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "CH1"), static_cast<ViStatus>(0xBFFA2015));
    EXPECT_EQ(error(vi),
              std::make_pair(static_cast<ViStatus>(0xBFFA2015),
                             std::string("ZeltoSwitch: A channel cannot be connected to itself.")));
    // Reading the text emptied the record, and a later success writes none; ClearError empties it
    // as well.
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), VI_SUCCESS);
    EXPECT_EQ(error(vi).first, 0);
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "CH1"), static_cast<ViStatus>(0xBFFA2015));
    EXPECT_EQ(ZeltoSwitch_ClearError(vi), VI_SUCCESS);
    EXPECT_EQ(error(vi).first, 0);
    // The class answer that has no product twin comes back as the COM layer reports it.
    ViInt32 capability = -1;
    EXPECT_EQ(ZeltoSwitch_CanConnect(vi, "nowhere", "R1", &capability), static_cast<ViStatus>(0xBFFA4100));
    // A failed query leaves the capability alone, unlike IsDebounced on a closed handle, which
    // clears its output.
    EXPECT_EQ(capability, -1);
    EXPECT_EQ(error(vi).first, static_cast<ViStatus>(0xBFFA4100));
    EXPECT_EQ(ZeltoSwitch_CanConnect(vi, "CH1", "R1", &capability), VI_SUCCESS);
    EXPECT_EQ(capability, 1);
    // The session and both channels are valid here, so the null output alone causes the failure,
    // and the text names that parameter.
    EXPECT_EQ(ZeltoSwitch_CanConnect(vi, "CH1", "R1", nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(error(vi).second, "Parameter PathCapability is VI_NULL.");
}

// A buffer size given to GetPath, the status it returns and the text left in the buffer. A
// positive status is no error: it is the size the whole path needs, terminator included.
struct PathBufferCase {
    ViInt32 size;
    ViStatus status;
    const char* written;
};

class GetPathBuffers : public IvicSession, public ::testing::WithParamInterface<PathBufferCase> {};

TEST_P(GetPathBuffers, FollowTheStringOutRule) {
    open(); // the path is "1!CH1->1!R1", 11 characters
    char buffer[32] = "untouched";
    EXPECT_EQ(ZeltoSwitch_GetPath(vi, "CH1", "R1", GetParam().size, buffer), GetParam().status);
    EXPECT_STREQ(buffer, GetParam().written);
}

// The path needs 11 + 1 = 12 bytes. Size 0 writes nothing; size 5 takes four characters and the
// terminator; size 11 is one byte short and loses the last character. Size 12 fits exactly and
// gives 0, and so does -1, which copies the whole path without a limit.
INSTANTIATE_TEST_SUITE_P(Sizes, GetPathBuffers,
                         ::testing::Values(PathBufferCase{0, 12, "untouched"}, PathBufferCase{5, 12, "1!CH"},
                                           PathBufferCase{11, 12, "1!CH1->1!R"},
                                           PathBufferCase{12, 0, "1!CH1->1!R1"},
                                           PathBufferCase{-1, 0, "1!CH1->1!R1"}));

TEST_F(IvicSession, BooleanQueriesAndContinuousScan) {
    open();
    // Neither boolean value, so the first check shows a write; the second query then has to change
    // VI_TRUE to VI_FALSE.
    ViBoolean value = 7;
    EXPECT_EQ(ZeltoSwitch_IsDebounced(vi, &value), VI_SUCCESS);
    EXPECT_EQ(value, VI_TRUE);
    // Only VARIANT_TRUE reads as true here; the fake answers 1.
    EXPECT_EQ(ZeltoSwitch_IsScanning(vi, &value), VI_SUCCESS);
    EXPECT_EQ(value, VI_FALSE);
    EXPECT_EQ(ZeltoSwitch_IsScanning(vi, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER);

    EXPECT_EQ(ZeltoSwitch_SetContinuousScan(vi, VI_TRUE), VI_SUCCESS);
    EXPECT_EQ(last->continuous, VARIANT_TRUE);
    // Only VI_TRUE itself switches continuous scanning on: 2 arrives as VARIANT_FALSE, although
    // the same 2 given as the ID query of InitWithOptions arrives as VARIANT_TRUE.
    EXPECT_EQ(ZeltoSwitch_SetContinuousScan(vi, 2), VI_SUCCESS);
    EXPECT_EQ(last->continuous, VARIANT_FALSE);
}

// A lock that was not reentrant would make the DisconnectAll between lock and unlock wait for its
// own thread. The flag reports whether the caller still holds the lock: true after locking, false
// after the one unlock.
TEST_F(IvicSession, SessionLockPassesThroughAndIsReentrant) {
    open();
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(ZeltoSwitch_LockSession(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_TRUE);
    // Calls inside the bracket take the lock again on this thread.
    EXPECT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_UnlockSession(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_FALSE);
    EXPECT_EQ(ZeltoSwitch_LockSession(99999, nullptr), kInvalidHandle);
}

TEST_F(IvicSession, ThreadInASingleThreadedApartmentUsesTheSessionAsItIs) {
    open();
    std::thread caller([&] {
        // A failed assertion here returns from the lambda only, and so skips the CoUninitialize
        // that must be paired with a successful call.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), VI_SUCCESS);
        // The driver did not take the thread over: it is still single-threaded.
        EXPECT_EQ(comApartmentOfThread(), ComApartment::SingleThreaded);
        CoUninitialize();
    });
    // The lambda uses the fixture's session by reference, so the thread has to end before the test
    // does.
    caller.join();
}

TEST_F(IvicSession, ErrorMessageNeedsNoSession) {
    char text[256] = "x";
    // The same status read from a session's record has the prefix "ZeltoSwitch: " before this
    // text; the lookup by code gives the text without it.
    EXPECT_EQ(ZeltoSwitch_error_message(VI_NULL, static_cast<ViStatus>(0xBFFA2015), text), VI_SUCCESS);
    EXPECT_STREQ(text, "A channel cannot be connected to itself.");
    EXPECT_EQ(ZeltoSwitch_error_message(VI_NULL, static_cast<ViStatus>(0x12345), text), VI_SUCCESS);
    EXPECT_STREQ(text, "");
}

TEST(SafeArrayOut, CopiesAtMostTheCallersSize) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 5);
    ASSERT_NE(array, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    for (int i = 0; i < 5; ++i)
        static_cast<LONG*>(data)[i] = 600 + i;
    // Ends the access begun above; an array still locked by it could not be destroyed at the end.
    SafeArrayUnaccessData(array);

    ViInt32 out[5] = {-1, -1, -1, -1, -1};
    ViInt32 actual = -1;
    // The count returned is of elements copied, not of those available: 3 of the 5 are written, up
    // to 602, and the fourth slot keeps its -1.
    EXPECT_EQ(copySafeArrayOut(array, 3, out, &actual), VI_SUCCESS);
    EXPECT_EQ(actual, 3);
    EXPECT_EQ(out[2], 602);
    EXPECT_EQ(out[3], -1);
    // With room for 9 claimed, the array's own 5 elements are the limit, which is also all that
    // `out` can hold.
    EXPECT_EQ(copySafeArrayOut(array, 9, out, &actual), VI_SUCCESS);
    EXPECT_EQ(actual, 5);
    // A null destination is the generic failure, while a null array counts as an empty one and
    // succeeds with a count of 0.
    EXPECT_EQ(copySafeArrayOut(array, 3, nullptr, &actual), static_cast<ViStatus>(0x80000000));
    EXPECT_EQ(copySafeArrayOut(nullptr, 3, out, &actual), VI_SUCCESS);
    EXPECT_EQ(actual, 0);
    // The copies leave the array with its caller, which is why it could be used repeatedly and is
    // destroyed here.
    SafeArrayDestroy(array);
}

} // namespace
} // namespace ivic::test
