// Cards behind one Tarlo host share its one connection. A card there that never answers whether it
// scans must not hide the answers of the cards beside it: an earlier program left every card
// running its list, the first card drops the question, and after an open without reset the
// session still sees the others scan and stops them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/ScanCard.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "support/LastError.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using Clock = std::chrono::steady_clock;
using ivictest::lastError;

// The question's bound with a margin for a loaded machine; a call that waits for the silent card
// takes the link's whole time-out (25 s).
constexpr auto kCallBound = std::chrono::seconds(3);

class SharedTarloHostEmulatorTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        host = std::make_unique<emulator::TarloEmulator>("127.0.119.1");
        cards = std::make_unique<emulator::TarloSessionCards>(*host);
        const std::string matrix = loadingtest::testDefinition("matrix.dcf");
        for (int k = 0; k < GetParam(); ++k)
            cards->add({3 + k, matrix});
        ASSERT_TRUE(host->start());
    }
    void TearDown() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }
    emulator::ScanCard& scan(int k) { return cards->scan(3 + k); }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::unique_ptr<emulator::TarloEmulator> host;
    std::unique_ptr<emulator::TarloSessionCards> cards;
    ViSession vi = VI_NULL;
};

TEST_P(SharedTarloHostEmulatorTest, ACardSilentOnTheQuestionHidesNotTheScansOfTheCardsAfterIt) {
    for (int k = 0; k < GetParam(); ++k)
        scan(k).setScanning(true);
    scan(0).setDropsScanningQuestion(true);
    std::string resource = "TCPIP0::" + host->address() + "::INSTR";
    Clock::time_point start = Clock::now();
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &vi), VI_SUCCESS)
        << lastError(VI_NULL).second;
    EXPECT_LT(Clock::now() - start, kCallBound) << "the open";

    // The relays of every card read at once, the silent card's too: its unanswered question costs
    // no later request a wait.
    for (int k = 0; k < GetParam(); ++k) {
        ViInt32 closed = -1;
        start = Clock::now();
        const std::string relay = std::to_string(3 + k) + "!K11";
        EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, relay.c_str(), &closed), VI_SUCCESS) << lastError(vi).second;
        EXPECT_LT(Clock::now() - start, kCallBound) << relay;
    }
    for (int call = 0; call < 2; ++call) {
        ViBoolean on = VI_FALSE;
        start = Clock::now();
        EXPECT_EQ(ZeltoSwitch_IsScanning(vi, &on), VI_SUCCESS) << lastError(vi).second;
        EXPECT_EQ(on, VI_TRUE) << "call " << call << ": the cards beside the silent one scan";
        EXPECT_LT(Clock::now() - start, kCallBound) << "call " << call;
    }
    start = Clock::now();
    EXPECT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi).second;
    EXPECT_LT(Clock::now() - start, kCallBound) << "the abort";
    for (int k = 1; k < GetParam(); ++k)
        EXPECT_FALSE(scan(k).scanning()) << "card at slot " << 3 + k;
}

INSTANTIATE_TEST_SUITE_P(Cards, SharedTarloHostEmulatorTest, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Cards"; });

} // namespace
