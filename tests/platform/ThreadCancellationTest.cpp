// Where a cancelled thread ends inside the driver's calls: before a call does anything, when it has
// ended, or at the points built for it; never at a cancellation point of the C library inside the
// call, whatever the thread's own cancellation settings are.
#include "platform/ThreadCancellation.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using namespace std::chrono_literals;

// How far the thread came before it ended.
enum Step { kNotStarted, kInside, kAfterLibraryWait, kAfterPoint, kAfterCall, kReturned };

struct CallRun {
    std::atomic<int> step{kNotStarted};
    std::atomic<bool> cancelSent{false};
    bool pendingAtEntry = false;
    bool selfDisabled = false;
    CancellationHold::Kind kind = CancellationHold::Call;
    bool withPoint = false;
    int stateAfter = -1;
};

void waitForCancel(CallRun& run) {
    while (!run.cancelSent.load())
        std::this_thread::yield();
}

// A cancellation point of the C library inside the call: a short sleep in poll().
void libraryWait() {
    ::poll(nullptr, 0, 20);
}

void* call(void* arg) {
    CallRun& run = *static_cast<CallRun*>(arg);
    if (run.pendingAtEntry || run.selfDisabled) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    if (run.pendingAtEntry) {
        waitForCancel(run);
        if (!run.selfDisabled) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr); // deferred: no act
    }
    {
        CancellationHold hold(run.kind);
        run.step = kInside;
        if (!run.pendingAtEntry) waitForCancel(run);
        libraryWait();
        run.step = kAfterLibraryWait;
        if (run.withPoint) cancellation::cancellationPoint();
        run.step = kAfterPoint;
        if (run.kind == CancellationHold::Call) hold.endCall();
        run.step = kAfterCall;
    }
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &run.stateAfter);
    run.step = kReturned;
    return nullptr;
}

struct Case {
    const char* name;
    bool pendingAtEntry;
    bool selfDisabled;
    CancellationHold::Kind kind;
    bool withPoint;
    bool cancelled; // the thread ends with PTHREAD_CANCELED
    Step lastStep;  // the step it reached
};

const Case kCases[] = {
    {"pending at entry: acts before the call does anything", true, false, CancellationHold::Call, false, true,
     kNotStarted},
    {"sent during the call: acts when it has ended", false, false, CancellationHold::Call, false, true,
     kAfterPoint},
    {"sent during the call: acts at a point built for it", false, false, CancellationHold::Call, true, true,
     kAfterLibraryWait},
    {"an uninterrupted hold lets nothing act", false, false, CancellationHold::Uninterrupted, true, false,
     kReturned},
    {"pending at an uninterrupted hold: nothing acts", true, false, CancellationHold::Uninterrupted, true, false,
     kReturned},
    {"a thread that disabled cancellation itself is never cancelled", false, true, CancellationHold::Call, true,
     false, kReturned},
};

TEST(ThreadCancellationTest, ActsOnlyWhereNothingIsHalfDone) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CallRun run;
        run.pendingAtEntry = c.pendingAtEntry;
        run.selfDisabled = c.selfDisabled;
        run.kind = c.kind;
        run.withPoint = c.withPoint;
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, call, &run), 0);
        if (!c.pendingAtEntry) {
            while (run.step.load() < kInside)
                std::this_thread::yield();
        }
        pthread_cancel(thread);
        run.cancelSent = true;
        void* result = nullptr;
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += 5;
        ASSERT_EQ(pthread_timedjoin_np(thread, &result, &until), 0);
        EXPECT_EQ(result == PTHREAD_CANCELED, c.cancelled);
        EXPECT_EQ(run.step.load(), c.lastStep);
        // The thread's own state is back once the hold has ended.
        if (!c.cancelled) {
            EXPECT_EQ(run.stateAfter, c.selfDisabled ? PTHREAD_CANCEL_DISABLE : PTHREAD_CANCEL_ENABLE);
        }
    }
}

// A window lets a cancellation act in a wait of the C library, deferred even for a thread that asked
// for asynchronous cancellation, and closes again on the way out.
void* waitInWindow(void* arg) {
    auto& reached = *static_cast<std::atomic<int>*>(arg);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    CancellationHold hold;
    reached = 1;
    {
        const cancellation::CancellationWindow window;
        for (;;)
            ::poll(nullptr, 0, 1000);
    }
    reached = 2;
    return nullptr;
}

TEST(ThreadCancellationTest, AWindowLetsTheWaitBeCancelled) {
    std::atomic<int> reached{0};
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, waitInWindow, &reached), 0);
    while (reached.load() == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(10ms);
    pthread_cancel(thread);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_EQ(reached.load(), 1);
}

} // namespace
