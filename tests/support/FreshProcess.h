#pragma once
// Tests that need a process which runs a single thread (the test program's own process has run
// others by then): the parent starts this test program anew on the child tests alone, and those
// tests run only there.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// Whether this process was started by runInFreshProcess.
bool inFreshProcess();

// How a fresh process ended.
struct FreshOutcome {
    bool hung = false; // killed at the deadline
    int status = 0;    // as waitpid gives it
    bool passed() const;
};

// Waits for the child process until the deadline, and kills it there.
FreshOutcome waitForChild(pid_t child, std::chrono::seconds deadline);

// A way a program makes a child process: fork() runs the fork handlers; _Fork() and the bare system
// call run none, so that a child made either way finds the parent's state as the fork copied it.
// Such a child finds every lock as the parent's other threads held it: give it its turn while they
// are idle.
struct ChildMaker {
    const char* name;
    pid_t (*make)();
};
extern const ChildMaker kFork;
extern const ChildMaker kChildMakers[3]; // fork(), _Fork(), syscall(SYS_fork)

// Runs `child` in a child of this process made by `maker` and gives the status it exits with: 128
// when a signal ended it, -1 when it had not ended by the deadline (it is killed there). An alarm of
// the child's own ends it should the parent's wait be cut short.
int statusOfForkedChild(const std::function<int()>& child, std::chrono::seconds deadline,
                        const ChildMaker& maker = kFork);

// Ends a forked child as exit() does, its static objects destroyed with their references to what
// the parent made. Under the address sanitizer the child ends as _exit() does: the leak check at
// exit would count the parent's objects that the child leaves as the fork copied them.
[[noreturn]] void exitChildWithItsStatics(int status);

// Runs the tests `filter` selects (a --gtest_filter pattern) in a new process of this program.
FreshOutcome runInFreshProcess(const std::string& filter,
                               std::chrono::seconds deadline = std::chrono::seconds(60));

// Lets the cancellation that this child test sent its thread act at a point of its own, and ends
// the process there with the test's result: the unwinding must not reach the test framework's
// handlers. A cancellation that does not act fails the test.
[[noreturn]] void exitAtThePendingCancellation();

} // namespace testsupport

// The first line of a test that runs only in a fresh process.
#define ZELTO_ONLY_IN_FRESH_PROCESS()                                                                        \
    if (!::testsupport::inFreshProcess()) GTEST_SKIP() << "runs only in a process of its own"
