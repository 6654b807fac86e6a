#include "support/StopBesideWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "emulator/HttpEmulator.h"
#include "emulator/ScanCard.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "support/FormCard.h"

namespace stopwait {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct StopCase {
    const char* name;
    Stop stop;
};
constexpr StopCase kStops[] = {{"Disable", Stop::Disable},
                               {"AbortScan", Stop::Abort},
                               {"reset", Stop::Reset},
                               {"ResetWithDefaults", Stop::ResetWithDefaults}};
constexpr std::int32_t kWaits[] = {-1, 20000};

// A stop that comes later than this waited behind the wait.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kPrompt = 2000ms;
#else
constexpr auto kPrompt = 1000ms;
#endif
// Beyond it the card's scan is ended from the emulator's side, so that a stop stuck behind the wait
// fails the test rather than hanging it.
constexpr auto kGiveUp = 4000ms;
// How long a call that is no stop is watched waiting behind the wait.
constexpr auto kQueued = 20ms;

// One card of the form on an emulator of its own, which holds its waits as real cards do: a wait
// slice for as long as it was asked, unless the scan ends.
struct Card : testsupport::FormCard {
    Card(const Form& form, const std::string& definition) : FormCard(form.tarlo, form.address, definition) {
        scan().setInOrderWaits(true);
    }
    bool waitArrived() { return stopwait::waitArrived(host(), http()); }
};

std::chrono::milliseconds since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t);
}

void stopBesideWait(const Form& form, const std::string& definition, Face& face, const StopCase& stop,
                    std::int32_t waitMs) {
    Card card(form, definition);
    ASSERT_TRUE(card.started());
    ASSERT_EQ(face.open(card.resource()), 0) << face.lastError();
    const std::string list =
        card.name("R1") + "->" + card.name("C1") + ";" + card.name("R2") + "->" + card.name("C2");
    ASSERT_EQ(face.startTriggeredScan(list), 0) << face.lastError();
    ASSERT_TRUE(card.scan().scanning());

    std::atomic<Clock::time_point> waitEnded{};
    std::int32_t waitStatus = -1;
    std::string waitError;
    std::thread waiter([&] {
        waitStatus = face.wait(waitMs);
        if (waitStatus != 0) waitError = face.lastError();
        waitEnded = Clock::now();
    });
    const Clock::time_point asked = Clock::now();
    while (!card.waitArrived() && since(asked) < kGiveUp)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(card.waitArrived()) << "the wait never reached the card";

    // A call that is no stop queues behind the wait, and is still queued a while later.
    auto query = std::async(std::launch::async, [&] { return face.query(); });
    EXPECT_EQ(query.wait_for(kQueued), std::future_status::timeout) << "only a stop passes a wait";

    const Clock::time_point stopped = Clock::now();
    std::int32_t stopStatus = -1;
    std::string stopError;
    auto stopping = std::async(std::launch::async, [&] {
        stopStatus = face.stop(stop.stop);
        if (stopStatus != 0) stopError = face.lastError();
        return Clock::now();
    });
    const bool prompt = stopping.wait_for(kGiveUp) == std::future_status::ready;
    if (!prompt) card.scan().setScanning(false); // ends the card's wait: the stop behind it goes on
    const Clock::time_point stopEnded = stopping.get();
    waiter.join();
    EXPECT_EQ(query.wait_for(kGiveUp), std::future_status::ready) << "the queued call went on";

    EXPECT_TRUE(prompt) << "the stop waited behind the wait";
    EXPECT_LE(stopEnded - stopped, kPrompt) << "the stop took " << since(stopped).count() << " ms";
    EXPECT_LE(waitEnded.load() - stopped, kPrompt) << "the wait went on after the stop";
    EXPECT_EQ(stopStatus, 0) << stopError;
    EXPECT_EQ(waitStatus, 0) << "answered as a wait whose scan an abort ended: " << waitError;
    EXPECT_FALSE(card.scan().scanning()) << "the stop reached the card";
    face.close();
}

} // namespace

bool waitArrived(const emulator::TarloEmulator* host, const emulator::HttpEmulator* http) {
    if (host != nullptr) {
        const auto log = host->log();
        return std::any_of(log.begin(), log.end(), [](const emulator::TarloRequest& r) {
            return r.code == emulator::scan_command::kWait;
        });
    }
    const auto log = http->requests();
    return std::any_of(log.begin(), log.end(), [](const emulator::HttpLoggedRequest& r) {
        return r.target.ends_with("wait_for_complete");
    });
}

void runStopsBesideWaits(const Form& form, const std::string& matrixDefinition, Face& face) {
    for (const StopCase& stop : kStops) {
        for (const std::int32_t waitMs : kWaits) {
            SCOPED_TRACE(std::string(stop.name) + " beside a wait of " + std::to_string(waitMs) + " ms");
            stopBesideWait(form, matrixDefinition, face, stop, waitMs);
        }
    }
}

} // namespace stopwait
