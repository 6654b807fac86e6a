// A C++ program gives a session, its lock and its log file back in destructors. A cancellation that
// comes during a call stays pending until the thread's next point, and a destructor's call that gives
// something back is no such point: were the cancellation to act at its entry, the unwinding would
// start in a noexcept frame and end the process. So the thread runs past the destructor and ends,
// cancelled, at its own next point.
//
// The call during which the cancellation comes opens the session's log file on a FIFO: the open
// sleeps in the C library until a reader comes, so the test knows the thread is inside the call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "framework/module/CZeltoSwitchModule.h"
#include "support/FreshProcess.h"
#include "support/OwnCancellationPoint.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kOptions = "Simulate=true, DriverSetup=slots=(1=mux)";

enum class GivenBack { Session, SessionLock, LogFile };

struct Row {
    const char* name;
    GivenBack what;
};

const Row kRows[] = {
    {"a session object closes its session", GivenBack::Session},
    {"a guard gives the session lock back", GivenBack::SessionLock},
    {"a log-file object closes the log file", GivenBack::LogFile},
};

struct GiveBackRun {
    GivenBack what{};
    ViSession vi = VI_NULL;
    std::string fifo;
    std::atomic<pid_t> thread{0};
    std::atomic<bool> pastTheDestructor{false};
    ViStatus givenBack = -1; // the status of the destructor's call
};

// What a program writes: an object that owns something of the driver's and gives it back as it goes.
class Owner {
public:
    explicit Owner(GiveBackRun& run) : run_(run) {
        if (run.what == GivenBack::SessionLock) ZeltoSwitch_LockSession(run.vi, VI_NULL);
    }
    ~Owner() {
        switch (run_.what) {
        case GivenBack::Session:
            run_.givenBack = ZeltoSwitch_close(run_.vi);
            break;
        case GivenBack::SessionLock:
            run_.givenBack = ZeltoSwitch_UnlockSession(run_.vi, VI_NULL);
            break;
        case GivenBack::LogFile:
            run_.givenBack = ZeltoSwitch_CloseLogFile(run_.vi);
            break;
        }
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

private:
    GiveBackRun& run_;
};

void* giveBackInADestructor(void* arg) {
    GiveBackRun& run = *static_cast<GiveBackRun*>(arg);
    run.thread = static_cast<pid_t>(::syscall(SYS_gettid));
    {
        const Owner owner(run);
        ZeltoSwitch_OpenLogFile(run.vi, run.fifo.c_str(), "w"); // cancelled while it sleeps inside
    }
    run.pastTheDestructor = true;
    testsupport::ownCancellationPoint();
    return nullptr;
}

// Whether the thread sleeps in an open() now.
bool sleepsInOpen(pid_t thread) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    syscall >> number;
    return number == SYS_openat || number == SYS_open;
}

// An abort ends the whole process, so each row runs in a process of its own.
class GiveBackCancellationChild : public ::testing::TestWithParam<Row> {};

TEST_P(GiveBackCancellationChild, ADestructorsCallRunsAndTheThreadEndsCancelledAfterIt) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 0);
    const framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    const std::string folder =
        std::filesystem::temp_directory_path() / ("give-back-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    GiveBackRun run;
    run.what = GetParam().what;
    run.fifo = folder + "/log";
    ASSERT_EQ(::mkfifo(run.fifo.c_str(), 0600), 0);
    char resource[] = "SIM";
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, kOptions, &run.vi), VI_SUCCESS);
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, giveBackInADestructor, &run), 0);
    for (const auto until = std::chrono::steady_clock::now() + 10s;
         !(run.thread.load() != 0 && sleepsInOpen(run.thread.load())) &&
         std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(sleepsInOpen(run.thread.load())) << "the call never slept in its open";
    pthread_cancel(thread);
    // The reader lets the open go on; it stays open while the session may write to the log.
    const int reader = ::open(run.fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    void* result = nullptr;
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 10;
    ASSERT_EQ(pthread_timedjoin_np(thread, &result, &until), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(run.pastTheDestructor.load());
    EXPECT_EQ(run.givenBack, VI_SUCCESS);
    if (run.what != GivenBack::Session) {
        EXPECT_EQ(ZeltoSwitch_close(run.vi), VI_SUCCESS);
    }
    ::close(reader);
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, GiveBackCancellationChild, ::testing::ValuesIn(kRows));

TEST(GiveBackCancellation, ADestructorsCallRunsAndTheThreadEndsCancelledAfterIt) {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(kRows[i].name);
        const testsupport::FreshOutcome child =
            testsupport::runInFreshProcess("Rows/GiveBackCancellationChild.*/" + std::to_string(i));
        ASSERT_FALSE(child.hung);
        EXPECT_TRUE(child.passed()) << "status " << child.status;
    }
}

} // namespace
