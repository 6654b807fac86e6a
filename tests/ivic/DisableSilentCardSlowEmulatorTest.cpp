// The emergency stop beside a card that takes one of its requests and does not answer it: Disable
// returns within its two seconds all the same, the other card is stopped and opened, the failure
// names the silent card, and the reply that card sends late answers no later request of the session.
// Two cards of the 2 x 3 matrix, both left scanning with K11 closed by an earlier program, the first
// of them silent: over HTTP on one server, over Tarlo on two hosts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "ivic/TwoMatrixCards.h"
#include "support/LastError.h"

namespace {

using Clock = std::chrono::steady_clock;
using ivictest::lastError;

// Disable's bound, with a margin for a loaded machine (a card waited for with the link's whole
// time-out takes 12 s or more).
constexpr auto kDisableBound = std::chrono::seconds(3);
// When an HTTP card's late reply goes out: past Disable's bound, before the next call.
constexpr auto kHttpLateReply = kDisableBound + std::chrono::milliseconds(200);
constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kK11 = 1u << 0;
// What the silent card answers at last: a refusal, which fails the request it answers.
constexpr std::int32_t kCardRefusal = static_cast<std::int32_t>(0x80018018);
// The C status a Tarlo card's failure reaches the program as, and an HTTP card's.
constexpr ViStatus kTarloFailure = static_cast<ViStatus>(0x80000000);
constexpr ViStatus kNetworkError = static_cast<ViStatus>(0xBFFA51B0);

struct Form {
    const char* name;
    bool tarlo;
    const char* hosts[2]; // Tarlo hosts of the two cards
};

// The request the first card takes and leaves unanswered: a Tarlo command, or an object path.
struct Silence {
    const char* name;
    std::uint32_t tarloCommand;
    const char* objectPath;
    bool stopsSilentCard; // the silent card's scan ends (it took its stop)
};
constexpr Silence kSilences[] = {
    {"its stop", emulator::scan_command::kAbort, "switch/scan/abort", false},
    {"its open image", kWriteCoils, "switch/coil_states", true},
};

class DisableSilentCardSlowEmulatorTest : public ::testing::TestWithParam<Form>,
                                          public twocards::TwoMatrixCards {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCards(GetParam().tarlo, GetParam().hosts)); }
    void TearDown() override {
        release = true;
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    std::uint32_t closed(int card) { return coils(card).words().at(0) & 0x3F; }
    std::string slotOfFirstCard() const { return "Slot " + slot(0) + ": "; }
    std::string timeoutText() const {
        return GetParam().tarlo ? "Network timeout."
                                : "A network error has occurred: error during transfer (28).";
    }

    // The first card takes the request and answers it with a refusal only once released (over
    // HTTP: once kHttpLateReply has passed).
    void silenceFirstCard(const Silence& silence) {
        if (!GetParam().tarlo) {
            emulator::HttpScript late;
            late.method = "PUT";
            late.status = 500;
            late.delay = std::chrono::duration_cast<std::chrono::milliseconds>(kHttpLateReply);
            http->script("/card/" + emulator::objectCardName(103) + "/" + silence.objectPath, late);
            return;
        }
        hosts[0]->setHook(3, silence.tarloCommand, [this](const emulator::TarloRequest&) {
            return emulator::TarloReply::held(Clock::now() + std::chrono::minutes(1),
                                              [this](bool) -> std::optional<emulator::TarloReply> {
                                                  if (!release) return std::nullopt;
                                                  return emulator::TarloReply::status(kCardRefusal);
                                              });
        });
    }
    // The late reply goes out, and from then on the first card answers as it stands.
    void lateReplyThenAnswer(Clock::time_point disableCalled) {
        if (!GetParam().tarlo) {
            std::this_thread::sleep_until(disableCalled + kHttpLateReply + std::chrono::milliseconds(100));
            http->clearScripts();
            return;
        }
        release = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        scan(0).serve(*hosts[0], 3);
        coils(0).serve(*hosts[0], 3);
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::atomic<bool> release{false};
    ViSession vi = VI_NULL;
};

TEST_P(DisableSilentCardSlowEmulatorTest, ACardThatNeverAnswersHoldsDisableNoLongerThanItsBound) {
    for (const Silence& silence : kSilences) {
        SCOPED_TRACE(silence.name);
        release = false;
        for (int card = 0; card < 2; ++card) {
            scan(card).setScanning(true);
            coils(card).setWords({kK11});
        }
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &vi), VI_SUCCESS)
            << lastError(VI_NULL).second;
        silenceFirstCard(silence);

        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ZeltoSwitch_Disable(vi), GetParam().tarlo ? kTarloFailure : kNetworkError);
        EXPECT_LT(Clock::now() - start, kDisableBound);
        const std::string text = lastError(vi).second;
        EXPECT_NE(text.find(slotOfFirstCard() + timeoutText()), std::string::npos)
            << text << ": the silent card is named, with the link's time-out";
        EXPECT_FALSE(scan(1).scanning()) << "the other card is stopped";
        EXPECT_EQ(closed(1), 0u) << "and opened";
        EXPECT_EQ(scan(0).scanning(), !silence.stopsSilentCard);
        if (silence.stopsSilentCard) {
            EXPECT_EQ(closed(0), kK11) << "the silent card did not take its image";
        } else {
            EXPECT_EQ(closed(0), 0u) << "the silent card took its open image";
        }

        // The refusal the card sends at last answers none of the next requests.
        lateReplyThenAnswer(start);
        if (!silence.stopsSilentCard) {
            EXPECT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi).second;
        }
        EXPECT_FALSE(scan(0).scanning());
        EXPECT_EQ(ZeltoSwitch_Connect(vi, name(0, "R2").c_str(), name(0, "C2").c_str()), VI_SUCCESS)
            << lastError(vi).second;
        EXPECT_EQ(closed(0), 1u << 4) << "K22 alone: the open image went out with the write";
        ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
        vi = VI_NULL;
    }
}

constexpr Form kForms[] = {Form{"ObjectProtocol", false, {"", ""}},
                           Form{"Tarlo", true, {"127.0.119.1", "127.0.119.2"}}};

INSTANTIATE_TEST_SUITE_P(Forms, DisableSilentCardSlowEmulatorTest, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
