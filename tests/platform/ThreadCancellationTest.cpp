// Where a cancelled thread ends around the driver's calls: before a call does anything, at the points
// built for it, or else at the thread's own next point once the call has returned; never at a
// cancellation point of the C library inside the call, whatever the thread's own settings are.
#include "platform/ThreadCancellation.h"

#include "support/FreshProcess.h"
#include "support/OwnCancellationPoint.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/single_threaded.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <new>
#include <string>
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
    bool asynchronous = false;
    CancellationHold::Kind kind = CancellationHold::Call;
    bool withPoint = false;
    int stateAfter = -1;
    int typeAfter = -1;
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
    if (run.asynchronous) pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    {
        CancellationHold hold(run.kind);
        run.step = kInside;
        if (!run.pendingAtEntry) waitForCancel(run);
        libraryWait();
        run.step = kAfterLibraryWait;
        if (run.withPoint) cancellation::cancellationPoint();
        run.step = kAfterPoint;
        hold.end();
        run.step = kAfterCall;
    }
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &run.stateAfter);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &run.typeAfter);
    pthread_setcancelstate(run.stateAfter, nullptr);
    testsupport::ownCancellationPoint(); // the thread's own next point
    run.step = kReturned;
    return nullptr;
}

struct Case {
    const char* name;
    bool pendingAtEntry;
    bool selfDisabled;
    bool asynchronous;
    CancellationHold::Kind kind;
    bool withPoint;
    bool cancelled; // the thread ends with PTHREAD_CANCELED
    Step lastStep;  // the step it reached
};

constexpr auto kCall = CancellationHold::Call;
constexpr auto kUninterrupted = CancellationHold::Uninterrupted;
const Case kCases[] = {
    {"pending at entry: acts before the call does anything", true, false, false, kCall, false, true,
     kNotStarted},
    {"sent during the call: the call returns, and it acts at the thread's next point", false, false, false,
     kCall, false, true, kAfterCall},
    {"sent during the call: acts at a point built for it", false, false, false, kCall, true, true,
     kAfterLibraryWait},
    {"an uninterrupted hold lets nothing act inside", false, false, false, kUninterrupted, true, true,
     kAfterCall},
    {"pending at an uninterrupted hold: nothing acts inside", true, false, false, kUninterrupted, true, true,
     kAfterCall},
    {"a thread that disabled cancellation itself is never cancelled", false, true, false, kCall, true, false,
     kReturned},
    {"asynchronous type: acts as the hold ends, as cancelled", false, false, true, kCall, false, true,
     kAfterPoint},
    {"asynchronous type: a point inside the call acts deferred", false, false, true, kCall, true, true,
     kAfterLibraryWait},
    {"asynchronous type: an uninterrupted hold acts as it ends", false, false, true, kUninterrupted, true,
     true, kAfterPoint},
};

TEST(ThreadCancellationTest, ActsOnlyWhereNothingIsHalfDone) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CallRun run;
        run.pendingAtEntry = c.pendingAtEntry;
        run.selfDisabled = c.selfDisabled;
        run.asynchronous = c.asynchronous;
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
        // The thread's own settings are back once the hold has ended.
        if (c.lastStep >= kAfterCall) {
            EXPECT_EQ(run.stateAfter, c.selfDisabled ? PTHREAD_CANCEL_DISABLE : PTHREAD_CANCEL_ENABLE);
            EXPECT_EQ(run.typeAfter, c.asynchronous ? PTHREAD_CANCEL_ASYNCHRONOUS : PTHREAD_CANCEL_DEFERRED);
        }
    }
}

// A process that runs a single thread: a cancellation the thread sent itself acts nowhere inside an
// uninterrupted hold, whatever points the hold passes, and acts at the thread's next point after it.
TEST(ThreadCancellationAloneChild, AnUninterruptedHoldHoldsInASingleThreadedProcess) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    ASSERT_TRUE(__libc_single_threaded);
    // Not write() to stderr: that is a point of the C library itself.
    std::string marks;
    pthread_cancel(pthread_self());
    {
        CancellationHold hold(CancellationHold::Uninterrupted);
        marks += 'a';
        libraryWait();
        cancellation::cancellationPoint();
        marks += 'b';
        hold.end();
    }
    EXPECT_EQ(marks, "ab");
    testsupport::exitAtThePendingCancellation();
}

TEST(ThreadCancellationTest, AnUninterruptedHoldHoldsInASingleThreadedProcess) {
    const testsupport::FreshOutcome child = testsupport::runInFreshProcess("ThreadCancellationAloneChild.*");
    ASSERT_FALSE(child.hung);
    EXPECT_TRUE(child.passed()) << "status " << child.status;
}

// A hold that a C++ exception leaves (a body that ran out of memory) gives the thread's settings
// back without letting a cancellation act in a destructor on the exception's way, where it would end
// the process: the thread catches the exception and ends cancelled at a point after the hold, or
// at once as the hold ends when its type is asynchronous and the hold can end outside a destructor.
struct ExceptionRun {
    bool asynchronous = false;
    bool cancel = false;
    bool bareHold = false; // left by the exception in the hold's destructor, not through `held`
    std::atomic<bool> inside{false};
    std::atomic<bool> cancelSent{false};
    bool caught = false;
    int stateAfter = -1;
    int typeAfter = -1;
};

void* leaveAHoldByAnException(void* arg) {
    auto& run = *static_cast<ExceptionRun*>(arg);
    if (run.asynchronous) pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    const auto body = [&] {
        run.inside = true;
        while (run.cancel && !run.cancelSent.load())
            std::this_thread::yield();
        throw std::bad_alloc();
    };
    try {
        if (run.bareHold) {
            const CancellationHold hold;
            body();
        } else {
            cancellation::held(body);
        }
    } catch (const std::bad_alloc&) {
        run.caught = true;
    }
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &run.stateAfter);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &run.typeAfter);
    pthread_setcancelstate(run.stateAfter, nullptr);
    testsupport::ownCancellationPoint();
    return nullptr;
}

struct ExceptionCase {
    const char* name;
    bool asynchronous;
    bool cancel;
    bool bareHold;
    bool caught; // the thread reached its handler
};

const ExceptionCase kExceptionCases[] = {
    {"deferred type, cancelled inside", false, true, false, true},
    {"asynchronous type, cancelled inside: acts as the hold ends", true, true, false, false},
    {"asynchronous type, cancelled inside a bare hold: acts at the thread's next point", true, true, true,
     true},
    {"asynchronous type, not cancelled: the settings come back", true, false, false, true},
};

// An abort ends the whole process, so the rows run in a process of their own.
TEST(ThreadCancellationExceptionChild, AHoldLeftByAnExceptionActsInNoDestructor) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    for (const ExceptionCase& c : kExceptionCases) {
        SCOPED_TRACE(c.name);
        ExceptionRun run;
        run.asynchronous = c.asynchronous;
        run.cancel = c.cancel;
        run.bareHold = c.bareHold;
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, leaveAHoldByAnException, &run), 0);
        while (!run.inside.load())
            std::this_thread::yield();
        if (c.cancel) pthread_cancel(thread);
        run.cancelSent = true;
        void* result = nullptr;
        ASSERT_EQ(pthread_join(thread, &result), 0);
        EXPECT_EQ(result == PTHREAD_CANCELED, c.cancel);
        EXPECT_EQ(run.caught, c.caught);
        if (!c.cancel) {
            EXPECT_EQ(run.stateAfter, PTHREAD_CANCEL_ENABLE);
            EXPECT_EQ(run.typeAfter, c.asynchronous ? PTHREAD_CANCEL_ASYNCHRONOUS : PTHREAD_CANCEL_DEFERRED);
        }
    }
}

TEST(ThreadCancellationTest, AHoldLeftByAnExceptionActsInNoDestructor) {
    const testsupport::FreshOutcome child =
        testsupport::runInFreshProcess("ThreadCancellationExceptionChild.*");
    ASSERT_FALSE(child.hung);
    EXPECT_TRUE(child.passed()) << "status " << child.status;
}

// A window lets a cancellation act in a wait of the C library, deferred even for a thread that asked
// for asynchronous cancellation, and closes again on the way out.
void* waitInWindow(void* arg) {
    auto& reached = *static_cast<std::atomic<int>*>(arg);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    CancellationHold hold;
    reached = 1;
    {
        cancellation::waitInWindow([] {
            for (;;)
                ::poll(nullptr, 0, 1000);
        });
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
