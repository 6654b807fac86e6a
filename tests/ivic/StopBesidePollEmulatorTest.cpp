// A stop pulled from another thread ends whatever a call waits for on a card, not only a wait for
// the scan's end: after an open with reset the session starts a scan on two cards, the first card
// then leaves a request unanswered, and one thread's poll (IsScanning, which asks it whether it
// scans) or software trigger waits for it with the link's whole time-out. A stop thread's Disable or
// reset (or AbortScan) ends that wait at once and runs within its bound; the waiting call fails naming the
// card.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <tuple>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/TwoMatrixCards.h"
#include "support/LastError.h"
#include "support/SoftwareScan.h"

namespace {

using Clock = std::chrono::steady_clock;
using ivictest::lastError;

// Disable's two seconds with a margin for a loaded machine; the waiting call would take the link's
// time-out (12 s over HTTP, 25 s over Tarlo) were it not ended.
constexpr auto kStopBound = std::chrono::seconds(3);

struct Form {
    const char* name;
    bool tarlo;
    const char* hosts[2];
};

// The call that waits, and the request of the first card it waits for.
struct Waiting {
    const char* name;
    std::uint32_t tarloCommand;
    const char* objectPath;
};
constexpr Waiting kWaitings[] = {
    {"IsScanning", emulator::scan_command::kScanning, "switch/scan/scanning"},
    {"SendSoftwareTrigger", emulator::scan_command::kSoftwareTrigger, "switch/scan/send_soft_trigger"},
};
constexpr const char* kStops[] = {"Disable", "reset", "AbortScan"};
// AbortScan polls the cards itself before it stops them, so beside a card silent on the question
// after an open with reset it waits for that card as every poll does; it is tried beside the trigger.
bool tried(const Waiting& waiting, const std::string& stop) {
    return stop != "AbortScan" || std::string(waiting.name) != "IsScanning";
}

class StopBesidePollEmulatorTest : public ::testing::TestWithParam<Form>, public twocards::TwoMatrixCards {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCards(GetParam().tarlo, GetParam().hosts)); }
    void TearDown() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    void silence(const Waiting& waiting) {
        if (GetParam().tarlo) {
            hosts[0]->setHook(3, waiting.tarloCommand,
                              [](const emulator::TarloRequest&) { return emulator::TarloReply::none(); });
            return;
        }
        emulator::HttpScript late;
        late.delay = std::chrono::minutes(1);
        http->script("/card/" + emulator::objectCardName(103) + "/" + waiting.objectPath, late);
    }
    bool arrived(const Waiting& waiting) {
        if (GetParam().tarlo) {
            for (const auto& r : hosts[0]->log())
                if (r.code == waiting.tarloCommand) return true;
            return false;
        }
        const std::string target = "/card/" + emulator::objectCardName(103) + "/" + waiting.objectPath;
        for (const auto& r : http->requests())
            if (r.target == target) return true;
        return false;
    }
    void clearLogs() {
        if (http) http->clearLog();
        for (auto& host : hosts)
            if (host) host->clearLog();
    }
    ViStatus wait(const Waiting& waiting) {
        if (std::string(waiting.name) == "IsScanning") {
            ViBoolean on = VI_FALSE;
            return ZeltoSwitch_IsScanning(vi, &on);
        }
        return ZeltoSwitch_SendSoftwareTrigger(vi);
    }
    ViStatus stop(const std::string& which) {
        if (which == "AbortScan") return ZeltoSwitch_AbortScan(vi);
        return which == "Disable" ? ZeltoSwitch_Disable(vi) : ZeltoSwitch_reset(vi);
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

TEST_P(StopBesidePollEmulatorTest, AStopEndsAnotherThreadsWaitOnASilentCard) {
    const std::string list =
        name(0, "R1") + "->" + name(0, "C1") + ";" + name(1, "R2") + "->" + name(1, "C2");
    for (const Waiting& waiting : kWaitings)
        for (const char* which : kStops) {
            if (!tried(waiting, which)) continue;
            SCOPED_TRACE(std::string(waiting.name) + " beside " + which);
            if (http) http->clearScripts();
            for (int card = 0; GetParam().tarlo && card < 2; ++card)
                scan(card).serve(*hosts[card], 3);
            ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_TRUE, "", &vi), VI_SUCCESS)
                << lastError(VI_NULL).second;
            ASSERT_NO_FATAL_FAILURE(scantest::startSoftwareScan(vi, list));
            silence(waiting);
            clearLogs();

            auto waited = std::async(std::launch::async, [&] {
                const ViStatus status = wait(waiting);
                return std::make_tuple(status, Clock::now(), lastError(vi).second);
            });
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
            while (!arrived(waiting) && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_TRUE(arrived(waiting)) << "the waiting call reached the silent card";

            const Clock::time_point start = Clock::now();
            stop(which); // its answer is the stop's own (it may name the silent card)
            EXPECT_LT(Clock::now() - start, kStopBound) << which;
            ASSERT_EQ(waited.wait_for(kStopBound), std::future_status::ready) << "the wait is ended";
            const auto [status, ended, text] = waited.get();
            EXPECT_LT(status, VI_SUCCESS) << "the card gave no answer";
            if (status < VI_SUCCESS) {
                EXPECT_NE(text.find("Slot " + slot(0) + ": Timeout exceeded."), std::string::npos) << text;
            }
            EXPECT_LT(ended - start, kStopBound);
            EXPECT_FALSE(scan(1).scanning()) << "the other card is stopped";
            ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
            vi = VI_NULL;
        }
}

// Over Tarlo, after a poll that waited out the card silent on the question (the reply time-out made
// short), the card's next requests are answered at once: its unanswered question costs none of them
// the wait.
TEST_P(StopBesidePollEmulatorTest, TheCardThatLeftThePollUnansweredAnswersItsNextRequests) {
    if (!GetParam().tarlo) GTEST_SKIP() << "an HTTP transfer that timed out goes with its connection";
    constexpr auto kReplyTime = std::chrono::milliseconds(1000);
    ASSERT_EQ(
        ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_TRUE, "DriverSetup=LurakTimeout=1000", &vi),
        VI_SUCCESS)
        << lastError(VI_NULL).second;
    const std::string list =
        name(0, "R1") + "->" + name(0, "C1") + ";" + name(1, "R2") + "->" + name(1, "C2");
    ASSERT_NO_FATAL_FAILURE(scantest::startSoftwareScan(vi, list));
    silence(kWaitings[0]);
    // The first poll after an open with reset waits out the silent card within the question's bound
    // (it is taken as silent once, not failed); what counts here is what its next requests cost.
    ViBoolean on = VI_FALSE;
    ZeltoSwitch_IsScanning(vi, &on);
    for (int next = 0; next < 3; ++next) {
        ViInt32 closed = -1;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, name(0, "K11").c_str(), &closed), VI_SUCCESS)
            << lastError(vi).second;
        EXPECT_LT(Clock::now() - start, kReplyTime - std::chrono::milliseconds(200)) << "request " << next;
    }
}

constexpr Form kForms[] = {Form{"ObjectProtocol", false, {"", ""}},
                           Form{"Tarlo", true, {"127.0.119.21", "127.0.119.22"}}};

INSTANTIATE_TEST_SUITE_P(Forms, StopBesidePollEmulatorTest, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
