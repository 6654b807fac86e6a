// The emulated card that serves its connection in order, as real cards do: a wait for the end of
// the scan holds its connection for the whole slice or until the scan ends, the connection's later
// requests are answered after it, and other connections are served meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulator/CoilCard.h"
#include "emulator/ScanCard.h"
#include "emulator/TarloEmulator.h"
#include "link/tarlo/TarloEmulatorSupport.h"
#include "link/tarlo/TarloTransport.h"

namespace {

using namespace std::chrono_literals;

using namespace emulator::scan_command;

constexpr std::uint32_t kNone = 0;

struct Ending {
    const char* name;
    const char* address;
    std::int32_t sliceMs;
    std::uint32_t command; // sent on another connection to end the scan (kNone: no command)
    bool stoppedByTheTest; // the test stops the scan from its own thread
    std::int32_t status;   // of the wait's reply
};

class ScanCardWaitEmulatorTest : public ::testing::TestWithParam<Ending> {};

// The status of a command on node 0 of `client`, or the failure of the exchange.
std::int32_t statusOf(TarloClient* client, std::uint32_t command) {
    if (const int sent = tarloSendCommand(client, 0, command, ""); sent < 0) return sent;
    std::int32_t status = -1;
    int node = 0;
    const int received = tarloReceiveReply(client, &node, ~command, "%4", &status);
    return received < 0 ? received : status;
}

TEST_P(ScanCardWaitEmulatorTest, TheWaitHoldsItsConnectionUntilTheSliceOrTheScanEnds) {
    const Ending& c = GetParam();
    const std::string address = c.address;
    emulator::TarloEmulator host(address);
    emulator::ScanCard scan(emulator::CoilCard(3));
    scan.setInOrderWaits(true);
    scan.serve(host, 3);
    ASSERT_TRUE(host.start());
    scan.setScanning(true);
    TarloNodes waiting({address + " 3"}), other({address + " 3"});
    ASSERT_EQ(waiting.create(), 0);
    ASSERT_EQ(other.create(), 0);
    waiting.client->budget = other.client->budget = {2, 0};

    const auto begin = std::chrono::steady_clock::now();
    std::int32_t seconds = c.sliceMs / 1000, nanos = c.sliceMs % 1000 * 1000000;
    ASSERT_EQ(tarloSendCommand(waiting.client, 0, kWait, "%4 %4", &seconds, &nanos), 2);
    ASSERT_EQ(tarloSendCommand(waiting.client, 0, kScanning, ""), 0);
    ASSERT_GE(tarloFlush(waiting.client), 0);

    // The other connection's request is taken up after the waiting one's two requests arrived.
    std::int32_t status = -1;
    std::uint8_t running = 0;
    int node = 0;
    ASSERT_EQ(tarloSendCommand(other.client, 0, kScanning, ""), 0);
    ASSERT_EQ(tarloReceiveReply(other.client, &node, ~kScanning, "%4 %1", &status, &running), 2);
    EXPECT_EQ(running, 1);
    if (c.status == 0) {
        // Nothing but the test can end this hold yet.
        std::vector<std::uint32_t> codes;
        for (const auto& r : host.log())
            codes.push_back(r.code);
        EXPECT_EQ(codes, (std::vector{kWait, kScanning})) << "the request behind the wait is not taken up";
    }
    if (c.command != kNone) {
        EXPECT_EQ(statusOf(other.client, c.command), 0);
    }
    if (c.stoppedByTheTest) scan.setScanning(false);

    node = 0;
    ASSERT_EQ(tarloReceiveReply(waiting.client, &node, ~kWait, "%4 %4 %4", &status, &seconds, &nanos), 3);
    EXPECT_EQ(status, c.status);
    const auto unspent = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos);
    if (c.status == kSliceSpent) {
        EXPECT_EQ(unspent, 0ns);
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(c.sliceMs))
            << "the slice was held in whole";
    } else {
        EXPECT_GT(unspent, std::chrono::milliseconds(c.sliceMs) - 5s) << "it ended as the scan did";
        EXPECT_LE(unspent, std::chrono::milliseconds(c.sliceMs));
    }
    ASSERT_EQ(tarloReceiveReply(waiting.client, &node, ~kScanning, "%4 %1", &status, &running), 2);
    EXPECT_EQ(running, c.status == kSliceSpent ? 1 : 0) << "answered after the wait, not before";
}

// Slices of 10 s: far longer than the emulator's 3 s cap on waits that are not held.
constexpr Ending kEndings[] = {
    {"AbortOnAnotherConnection", "127.0.52.10", 10000, kAbort, false, 0},
    {"ClearOnAnotherConnection", "127.0.52.11", 10000, kClear, false, 0},
    {"ScanStoppedByTheTest", "127.0.52.12", 10000, kNone, true, 0},
    {"SliceRunsOut", "127.0.52.13", 300, kNone, false, kSliceSpent},
};

INSTANTIATE_TEST_SUITE_P(Endings, ScanCardWaitEmulatorTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
