/*
 * Runs test code in child processes, either by spawning this program again with a test filter or
 * by forking it, and turns the way a child ends into a result. Both routes wait in waitForChild,
 * which kills a child that outlives its deadline.
 */
#include "support/FreshProcess.h"
#include "support/OwnCancellationPoint.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {
constexpr const char* kVariable = "ZELTO_FRESH_PROCESS";

pid_t forkBySystemCall() {
    return static_cast<pid_t>(syscall(SYS_fork));
}
} // namespace

const ChildMaker kFork{"fork()", fork};
const ChildMaker kChildMakers[3] = {
    {"fork()", fork}, {"_Fork()", _Fork}, {"syscall(SYS_fork)", forkBySystemCall}};

bool inFreshProcess() {
    return std::getenv(kVariable) != nullptr;
}

bool FreshOutcome::passed() const {
    return !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FreshOutcome runInFreshProcess(const std::string& filter, std::chrono::seconds deadline) {
    // The spawned child resolves this path while it still runs this program's image, so it names
    // the same executable.
    std::string self = "/proc/self/exe";
    std::string filterArgument = "--gtest_filter=" + filter;
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self.data(), filterArgument.data(), brief.data(), nullptr};
    // The child's environment is this one's with the mark added.
    std::string mark = std::string(kVariable) + "=1";
    // Holds borrowed pointers into environ and mark, which must stay valid until posix_spawn
    // returns.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    env.push_back(mark.data());
    env.push_back(nullptr);
    FreshOutcome outcome;
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
        // The default status 0 would read as a normal exit with code 0; -1 fails WIFEXITED, so
        // passed() is false.
        outcome.status = -1;
        return outcome;
    }
    return waitForChild(child, deadline);
}

FreshOutcome waitForChild(pid_t child, std::chrono::seconds deadline) {
    FreshOutcome outcome;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (waitpid(child, &outcome.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            // This wait blocks, so that the killed child is reaped and its status filled in.
            waitpid(child, &outcome.status, 0);
            outcome.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return outcome;
}

int statusOfForkedChild(const std::function<int()>& child, std::chrono::seconds deadline,
                        const ChildMaker& maker) {
    const pid_t pid = maker.make();
    if (pid == 0) {
        // Set beyond the parent's own deadline, so that the parent's kill comes first: a deadline
        // of 60 seconds gives an alarm at 65.
        alarm(static_cast<unsigned>(deadline.count()) + 5);
        _exit(child());
    }
    if (pid < 0) return -1;
    const FreshOutcome outcome = waitForChild(pid, deadline);
    if (outcome.hung) return -1;
    return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : 128;
}

// Caught by catch (...): the unwinding carries no exception object to bind a reference to.
void exitAtThePendingCancellation() {
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    try {
        testsupport::ownCancellationPoint();
    } catch (...) {
        // The process must end inside this handler, since glibc aborts a program that catches a
        // cancellation's unwinding and does not rethrow it.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ADD_FAILURE() << "the pending cancellation did not act";
    _exit(1);
}

void exitChildWithItsStatics(int status) {
#if defined(__SANITIZE_ADDRESS__)
    _exit(status);
#else
    std::exit(status);
#endif
}

} // namespace testsupport
