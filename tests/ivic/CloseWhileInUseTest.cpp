// Closing a session that other threads use: calls that wait for the session when it closes end
// with the invalid handle, calls in progress end before the close, and a lock the closing thread
// holds goes with the session.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "IvicFixture.h"
#include "support/BoundedThreads.h"

namespace ivic::test {
namespace {

using namespace std::chrono_literals;

constexpr ViStatus kInvalidHandle = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

// A fake that counts the calls which reach it after its Close.
struct ClosingDriver : FakeDriver {
    static inline std::atomic<int> callsAfterClose{0};
    HRESULT Connect(BSTR c1, BSTR c2) override {
        if (closes > 0) ++callsAfterClose;
        return FakeDriver::Connect(c1, c2);
    }
    HRESULT get_Mode(IviSwtchScanModeEnum* v) override {
        if (closes > 0) ++callsAfterClose;
        return FakeDriver::get_Mode(v);
    }
};

class CloseWhileInUse : public IvicSession {
protected:
    void SetUp() override {
        IvicSession::SetUp();
        ClosingDriver::callsAfterClose = 0;
        driverClass = std::make_unique<DriverClassRegistration>(
            [] { return static_cast<IUnknown*>(static_cast<IIviDriver*>(new ClosingDriver)); });
    }
};

TEST_F(CloseWhileInUse, TheLockHoldersCloseWakesEveryWaitingCall) {
    open();
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(ZeltoSwitch_LockSession(vi, &has), VI_SUCCESS);
    std::atomic<int> returned{0};
    std::vector<ViStatus> statuses(4, VI_SUCCESS);
    testsupport::BoundedThreads waiting;
    waiting.start([&] { statuses[0] = ZeltoSwitch_Connect(vi, "CH1", "R1"), ++returned; });
    waiting.start([&] {
        ViInt32 mode = 0;
        statuses[1] = ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &mode), ++returned;
    });
    waiting.start([&] { statuses[2] = ZeltoSwitch_LockSession(vi, nullptr), ++returned; });
    waiting.start([&] { statuses[3] = ZeltoSwitch_close(vi), ++returned; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(returned.load(), 0) << "the session is locked";

    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    ASSERT_TRUE(waiting.joinWithin(10s)) << "a call still waits for the closed session";
    for (ViStatus s : statuses)
        EXPECT_EQ(s, kInvalidHandle);
    EXPECT_EQ(ZeltoSwitch_UnlockSession(vi, &has), kInvalidHandle) << "the lock went with the session";
    EXPECT_EQ(ClosingDriver::callsAfterClose.load(), 0);
    vi = VI_NULL;
}

// Another thread's lock is waited for: its calls complete before the close, in order.
TEST_F(CloseWhileInUse, CloseWaitsForTheLockOfAnotherThread) {
    open();
    std::atomic<bool> locked{false}, release{false}, closed{false};
    testsupport::BoundedThreads holder;
    holder.start([&] {
        ZeltoSwitch_LockSession(vi, nullptr);
        locked = true;
        while (!release)
            std::this_thread::yield();
        EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), VI_SUCCESS);
        EXPECT_FALSE(closed.load());
        ZeltoSwitch_UnlockSession(vi, nullptr);
    });
    while (!locked)
        std::this_thread::yield();
    testsupport::BoundedThreads closer;
    closer.start([&] {
        EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
        closed = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(closed.load());
    release = true;
    ASSERT_TRUE(holder.joinWithin(10s));
    ASSERT_TRUE(closer.joinWithin(10s));
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(ClosingDriver::callsAfterClose.load(), 0);
    vi = VI_NULL;
}

// A thread that ends while it holds the session, three holds deep, gives them back as it ends: a call
// already waiting goes on, and so do a later call and the close of another thread.
TEST_F(CloseWhileInUse, TheLockOfAnEndedThreadIsGivenBack) {
    open();
    std::atomic<bool> held{false}, waiting{false};
    std::thread worker([&] {
        ViBoolean has = VI_FALSE;
        EXPECT_EQ(ZeltoSwitch_LockSession(vi, &has), VI_SUCCESS);
        EXPECT_EQ(ZeltoSwitch_LockSession(vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(ZeltoSwitch_LockSession(vi, nullptr), VI_SUCCESS);
        EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), VI_SUCCESS);
        held = true;
        while (!waiting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(20ms); // the waiting call is asleep by now
    });
    testsupport::BoundedThreads others;
    others.start([&] {
        while (!held.load())
            std::this_thread::yield();
        waiting = true;
        ViInt32 mode = 0;
        EXPECT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &mode), VI_SUCCESS);
    });
    worker.join();
    others.start([&] {
        EXPECT_EQ(ZeltoSwitch_Disconnect(vi, "CH1", "R1"), VI_SUCCESS);
        EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    });
    const bool ended = others.joinWithin(10s);
    const ViSession session = vi;
    vi = VI_NULL; // closed, or left to the blocked threads
    ASSERT_TRUE(ended) << "the lock of the ended thread was never given back";
    EXPECT_EQ(ZeltoSwitch_LockSession(session, nullptr), kInvalidHandle);
}

// Eight threads call while one closes, round after round: every call either completes before the
// close or ends with the invalid handle, and once a thread saw the invalid handle it sees nothing else.
TEST_F(CloseWhileInUse, CallsRacingACloseEndOnTheirOwn) {
    constexpr int kThreads = 8, kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        ViSession session = VI_NULL;
        char resource[] = "SIM";
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, "", &session), VI_SUCCESS);
        std::atomic<int> started{0}, unexpected{0};
        testsupport::BoundedThreads users;
        for (int t = 0; t < kThreads; ++t)
            users.start([&, t] {
                ++started;
                for (int call = 0;; ++call) {
                    ViStatus s = VI_SUCCESS;
                    switch ((call + t) % 3) {
                    case 0:
                        s = ZeltoSwitch_Connect(session, "CH1", "R1");
                        break;
                    case 1: {
                        ViInt32 mode = 0;
                        s = ZeltoSwitch_GetAttributeViInt32(session, "", IVISWTCH_ATTR_SCAN_MODE, &mode);
                        break;
                    }
                    default: {
                        ViBoolean has = VI_FALSE;
                        s = ZeltoSwitch_LockSession(session, &has);
                        if (s == VI_SUCCESS) s = ZeltoSwitch_DisconnectAll(session);
                        const ViStatus unlocked = ZeltoSwitch_UnlockSession(session, &has);
                        if (unlocked != VI_SUCCESS && unlocked != kInvalidHandle) ++unexpected;
                        break;
                    }
                    }
                    if (s == kInvalidHandle) return;
                    if (s != VI_SUCCESS) ++unexpected;
                }
            });
        while (started.load() < kThreads)
            std::this_thread::yield();
        for (int spin = 0; spin < round % 8; ++spin)
            std::this_thread::yield();
        ASSERT_EQ(ZeltoSwitch_close(session), VI_SUCCESS);
        ASSERT_TRUE(users.joinWithin(10s)) << "a call still waits in round " << round;
        EXPECT_EQ(unexpected.load(), 0) << "round " << round;
    }
    EXPECT_EQ(ClosingDriver::callsAfterClose.load(), 0) << "a call reached the driver after its Close";
}

} // namespace
} // namespace ivic::test
