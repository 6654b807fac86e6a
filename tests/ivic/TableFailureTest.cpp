/*
 * Runs the open, call and close of a C session while the source of the global interface table is
 * swapped for one that yields no table or a table failing at one chosen step. Each test installs
 * the failure at the moment it needs, then checks the status, the error text and what became of
 * the driver and the handle. The swapped source and its mode are shared by the whole process, so
 * the earlier source has to be back before another test starts. The outcomes differ by step: a
 * failed lookup keeps the session, while a failed registration or revocation lets the handle go at
 * close.
 */
#include "IvicFixture.h"
#include "ivic/bridge/GlobalTable.h"

namespace ivic::test {
namespace {

constexpr ViStatus kCannotRecover = ZELTOSWITCH_ERROR_CANNOT_RECOVER;
const std::string kRetrieve = "Could not retrieve pointer to IVI-COM driver from global interface table.";

// The global interface table failing at each step of a session's life.
class TableFailure : public IvicSession {
protected:
    // Static because the source is a plain function pointer and cannot reach the fixture. The
    // offset keeps an enumerator of value 0 apart from "no table": it is stored as 1 and turned
    // back into 0 in failingSource.
    static inline std::atomic<int> mode{0}; // 0: no table at all; else the FailingTable::Fail + 1

    static HRESULT failingSource(IGlobalInterfaceTable** table) {
        if (mode == 0) return E_FAIL;
        *table = new FailingTable(static_cast<FailingTable::Fail>(mode - 1));
        return S_OK;
    }
    void failTable() {
        mode = 0;
        previous = replaceGlobalTableSource(&failingSource);
    }
    // The mode is set before the swap, so the source is not called with a stale one. Restore
    // before installing another failure: a second swap would save failingSource itself as the
    // previous source.
    void failing(FailingTable::Fail fail) {
        mode = static_cast<int>(fail) + 1;
        previous = replaceGlobalTableSource(&failingSource);
    }
    // Clearing the saved source makes a second call harmless, since tests restore midway and
    // TearDown does so again.
    void restoreTable() {
        if (previous) replaceGlobalTableSource(previous);
        previous = nullptr;
    }
    // Restores first, so that the base class cleans up with the earlier source in place.
    void TearDown() override {
        restoreTable();
        IvicSession::TearDown();
    }
    GlobalTableSource previous = nullptr;
};

struct OpenFailureCase {
    bool noTable; // else: registration refused
    const char* text;
};

class OpenWithoutTable : public TableFailure, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenWithoutTable, ClosesTheDriverKeepsTheTextAndLetsTheHandleGo) {
    if (GetParam().noTable)
        failTable();
    else
        failing(FailingTable::Fail::Register);
    // A running count, so the test compares it with its value before the open.
    const int dropped = FakeDriver::droppedInitialized;
    EXPECT_EQ(ZeltoSwitch_InitWithOptions(kSim, VI_FALSE, VI_FALSE, "", &vi), kCannotRecover);
    ASSERT_NE(vi, VI_NULL) << "the session stays, so that its text can be read";
    EXPECT_EQ(error(vi), std::make_pair(kCannotRecover, std::string(GetParam().text)));
    EXPECT_EQ(FakeDriver::alive.load(), 0);
    EXPECT_EQ(FakeDriver::droppedInitialized.load(), dropped) << "the initialised driver is closed first";

    // Even with a working table the calls fail, because this session's driver was never
    // registered. The first close reports that error and still frees the handle.
    restoreTable();
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), kCannotRecover);
    EXPECT_EQ(error(vi).second, kRetrieve);
    EXPECT_EQ(ZeltoSwitch_close(vi), kCannotRecover);
    EXPECT_EQ(ZeltoSwitch_close(vi), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE) << "the handle is let go";
    vi = VI_NULL;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenWithoutTable,
    ::testing::Values(OpenFailureCase{true, "Could not access global interface table."},
                      OpenFailureCase{
                          false, "Could not register IVI-COM driver pointer in global interface table."}));

TEST_F(TableFailure, LookupFailureReachesNoDriver) {
    open();
    failing(FailingTable::Fail::Get);
    // Starts as VI_TRUE so that the VI_FALSE below proves the failed call wrote the output.
    ViBoolean debounced = VI_TRUE;
    EXPECT_EQ(ZeltoSwitch_IsDebounced(vi, &debounced), kCannotRecover);
    EXPECT_EQ(debounced, VI_FALSE);
    EXPECT_EQ(error(vi).second, kRetrieve);
    EXPECT_EQ(ZeltoSwitch_close(vi), kCannotRecover) << "close cannot reach the driver either";
    EXPECT_EQ(last->closes, 0);
    restoreTable();
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS) << "the session was kept, with its driver";
    vi = VI_NULL;
}

TEST_F(TableFailure, RevocationFailureStillClosesAndDisposes) {
    open();
    failing(FailingTable::Fail::Revoke);
    EXPECT_EQ(ZeltoSwitch_close(vi), kCannotRecover);
    // The session's record went with it; its error is kept for VI_NULL.
    EXPECT_EQ(
        error(VI_NULL),
        std::make_pair(kCannotRecover,
                       std::string("Could not remove IVI-COM driver pointer from global interface table.")));
    EXPECT_EQ(ZeltoSwitch_close(vi), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    EXPECT_EQ(FakeDriver::droppedInitialized.load(), 0);
    vi = VI_NULL;
}

} // namespace
} // namespace ivic::test
