// A wait on a card with no limit (ZeltoSwitch_WaitForScanComplete with -1 on a Tarlo card that is
// still scanning) ends only when its thread is cancelled. The cancelled thread unwinds out of the
// driver, giving back the session and the driver's locks; the session goes on: the scan can be
// aborted, the card answers the next request as its own, and the session closes. Run in a child
// process, since a cancellation that the driver swallows aborts the process.
// The wait asks the card for slices of a minute, and the cancel comes during the first one.
// Played on two cards: the emulator's default one, whose wait lasts at most 3 s, and one that
// serves its connection in order, as real cards do, holding every later request behind a wait
// slice for the whole slice: there the cancelled wait must leave its connection, and the session's
// next calls go over a new one that the card serves while the abandoned slice runs out.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/IdentityCard.h"
#include "emulator/ScanCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace {

using namespace std::chrono_literals;

struct Failures {
    int count = 0;
    void check(bool ok, const char* what, ViSession vi = VI_NULL) {
        if (ok) return;
        ++count;
        ViStatus code = 0;
        char text[512] = "";
        ZeltoSwitch_GetError(vi, &code, sizeof text, text);
        std::fprintf(stderr, "failed: %s (last error 0x%08X %s)\n", what, static_cast<unsigned>(code), text);
    }
};

void* waitWithoutLimit(void* arg) {
    ZeltoSwitch_WaitForScanComplete(*static_cast<ViSession*>(arg), -1);
    return nullptr;
}

// A step stuck in the driver cannot be taken back, and the rest of the run would only wait
// behind it: the child ends at once, saying which step it was, so that the test fails in seconds
// rather than after the driver's own time-outs.
[[noreturn]] void stuck(const char* what, std::chrono::milliseconds bound) {
    std::fprintf(stderr, "failed: %s did not end within %lld ms\n", what,
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(3);
}

// Runs `call` on a thread of its own, bounded; gives how long it took.
template <class Call>
std::chrono::milliseconds within(std::chrono::milliseconds bound, const char* what, Call call) {
    const auto begin = std::chrono::steady_clock::now();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread thread([&] {
        call();
        done.set_value();
    });
    if (finished.wait_for(bound) != std::future_status::ready) stuck(what, bound);
    thread.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
}

void* joinWithin(pthread_t thread, std::chrono::milliseconds bound) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    const auto ns = std::chrono::nanoseconds(bound).count() + deadline.tv_nsec;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    void* result = nullptr;
    if (pthread_timedjoin_np(thread, &result, &deadline) != 0) stuck("the cancelled wait's thread", bound);
    return result;
}

// How the card is played, and how soon the session's calls must be answered after the cancel.
struct CardPlay {
    const char* address;
    bool inOrderWaits;
    std::chrono::milliseconds prompt;
};

constexpr CardPlay kDefaultCard{"127.0.61.1", false, 6000ms}; // its waits hold their connection up to 3 s
constexpr CardPlay kInOrderCard{"127.0.61.2", true, 3000ms};
// The cancel acts between two polls of the slice's reply, a quarter of a second apart: the thread
// ends within about a second of its cancel (more under a sanitizer), where a cancel that waited for
// the slice's end would take the rest of the minute. Beyond the join's bound the child gives up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kCancelEnds = 3000ms;
#else
constexpr std::chrono::milliseconds kCancelEnds = 1500ms;
#endif
constexpr std::chrono::milliseconds kJoinBound = 10000ms;
constexpr std::int32_t kFirstSliceSeconds = 60; // of a wait without a limit

// The slices the card was asked to wait, in seconds.
std::vector<std::int32_t> waitSlices(const emulator::TarloEmulator& host) {
    std::vector<std::int32_t> seconds;
    for (const emulator::TarloRequest& r : host.log())
        if (r.code == emulator::scan_command::kWait && r.payload.size() == 8)
            seconds.push_back(static_cast<std::int32_t>(std::uint32_t{r.payload[0]} << 24 |
                                                        std::uint32_t{r.payload[1]} << 16 |
                                                        std::uint32_t{r.payload[2]} << 8 | r.payload[3]));
    return seconds;
}

int cancelAWaitOnATarloCard(const CardPlay& play) {
    // Beyond every bound below: whatever else hangs (opening, the scan's start) ends the child.
    alarm(40);
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    emulator::TarloEmulator host(play.address);
    emulator::TarloFiles files;
    files.serve(host);
    const std::string definition = pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/scan.dcf");
    pathtest::TarloSwitchCard card(host, files, 3, definition, "SCN-2X2", 3);
    emulator::ScanCard scan(card.coils);
    scan.setInOrderWaits(play.inOrderWaits);
    scan.serve(host, 3);
    emulator::answerFirmwareRevision(host, 0, "1.0");
    emulator::answerModuleIdentity(host, 3, 0, "SN3", std::string("SCN-2X2"));
    if (!host.start()) return 2;

    Failures f;
    ViSession vi = VI_NULL;
    const std::string resource = std::string("TCPIP0::") + play.address + "::INSTR";
    f.check(ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>(resource.c_str()), VI_FALSE, VI_FALSE, "", &vi) ==
                VI_SUCCESS,
            "open");
    f.check(ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_TRIGGER_INPUT,
                                            IVISWTCH_VAL_SOFTWARE_TRIG) == VI_SUCCESS,
            "software trigger");
    f.check(ZeltoSwitch_ConfigureScanList(vi, "3!R1->3!C1;3!R2->3!C2", IVISWTCH_VAL_BREAK_BEFORE_MAKE) ==
                VI_SUCCESS,
            "scan list");
    f.check(ZeltoSwitch_InitiateScan(vi) == VI_SUCCESS, "initiate");
    f.check(scan.scanning(), "the card scans, waiting for its trigger");

    host.clearLog();
    pthread_t waiter{};
    pthread_create(&waiter, nullptr, waitWithoutLimit, &vi);
    std::this_thread::sleep_for(300ms); // the wait is on the card by now
    f.check(waitSlices(host) == std::vector<std::int32_t>{kFirstSliceSeconds},
            "the card was asked for one slice of a minute");
    const int connections = host.connectionsAccepted();
    const auto cancelled = std::chrono::steady_clock::now();
    pthread_cancel(waiter);
    f.check(joinWithin(waiter, kJoinBound) == PTHREAD_CANCELED, "the waiting thread was cancelled");
    const auto ended = std::chrono::steady_clock::now() - cancelled;
    f.check(ended <= kCancelEnds, "the cancelled wait ended within about a second of its cancel");

    ViBoolean scanning = VI_FALSE;
    ViStatus status = VI_SUCCESS;
    const auto polled =
        within(play.prompt, "IsScanning", [&] { status = ZeltoSwitch_IsScanning(vi, &scanning); });
    f.check(status == VI_SUCCESS && scanning == VI_TRUE, "still scanning", vi);
    f.check(host.connectionsAccepted() == connections + 1, "the next request went over a new connection");
    const auto aborted = within(play.prompt, "AbortScan", [&] { status = ZeltoSwitch_AbortScan(vi); });
    f.check(status == VI_SUCCESS, "the abort is answered as the abort", vi);
    f.check(!scan.scanning(), "the card stopped");
    f.check(host.connectionsAccepted() == connections + 1, "the session keeps its new connection");
    within(play.prompt, "close", [&] { status = ZeltoSwitch_close(vi); });
    f.check(status == VI_SUCCESS, "close");
    std::fprintf(
        stderr,
        "[ measured ] the wait ended %lld ms after its cancel; IsScanning %lld ms, AbortScan %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()),
        static_cast<long long>(polled.count()), static_cast<long long>(aborted.count()));
    return f.count == 0 ? 0 : 2;
}

TEST(ScanWaitCancelEmulatorTest, ACancelledWaitEndsItsThreadAndTheSessionGoesOn) {
    EXPECT_EXIT(std::exit(cancelAWaitOnATarloCard(kDefaultCard)), ::testing::ExitedWithCode(0), "");
}

// A card that holds a wait for its whole slice answers nothing else on that connection before the
// slice is over: the session's calls after the cancel are answered at once only over a new one.
TEST(ScanWaitCancelEmulatorTest, ACardThatServesInOrderAnswersPromptlyAfterTheCancel) {
    EXPECT_EXIT(std::exit(cancelAWaitOnATarloCard(kInOrderCard)), ::testing::ExitedWithCode(0), "");
}

} // namespace
