// The stop reaches every card whatever the others do. Many cards of the 2 x 3 matrix, every one
// left scanning with K11 closed by an earlier program, some of them silent on every request after
// the open: Disable stops, clears and opens every card that answers within its two seconds and
// names none of them; AbortScan stops every card it can and names the silent one; a reset after a
// timed-out abort takes no second time-out. Over HTTP on one server, over Tarlo on one host (the
// cards share its one connection).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/HttpEmulator.h"
#include "emulator/ScanCard.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "support/LastError.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using Clock = std::chrono::steady_clock;
using ivictest::lastError;

// Disable's two seconds, with a margin for a loaded machine.
constexpr auto kDisableBound = std::chrono::seconds(3);
constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kK11 = 1u << 0;

struct Form {
    const char* name;
    bool tarlo;
    const char* host;             // the Tarlo host
    std::chrono::seconds timeOut; // the link's own time-out for a card's answer
};

class StopEveryCardSlowEmulatorTest : public ::testing::TestWithParam<Form> {
protected:
    void startCards(int count) {
        const std::string matrix = loadingtest::testDefinition("matrix.dcf");
        if (GetParam().tarlo) {
            host = std::make_unique<emulator::TarloEmulator>(GetParam().host);
            tarloCards = std::make_unique<emulator::TarloSessionCards>(*host);
            for (int k = 0; k < count; ++k)
                tarloCards->add({kFirstTarloSlot + k, matrix});
            ASSERT_TRUE(host->start());
            resource = "TCPIP0::" + host->address() + "::INSTR";
        } else {
            http = std::make_unique<emulator::HttpEmulator>();
            for (int k = 0; k < count; ++k)
                objectCards.push_back(std::make_unique<emulator::ObjectSessionCard>(
                    *http, emulator::SessionCardSpec{101 + k, matrix}));
            resource = "TCPIP0::" + http->host() + "::INSTR";
        }
        for (int k = 0; k < count; ++k) {
            scan(k).setScanning(true);
            coils(k).setWords({kK11});
        }
        cards = count;
    }
    void TearDown() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    emulator::ScanCard& scan(int k) {
        return GetParam().tarlo ? tarloCards->scan(kFirstTarloSlot + k) : objectCards[k]->scan();
    }
    emulator::CoilCard& coils(int k) {
        return GetParam().tarlo ? tarloCards->coils(kFirstTarloSlot + k) : objectCards[k]->coils();
    }
    int slot(int k) const { return GetParam().tarlo ? kFirstTarloSlot + k : 101 + k; }
    std::uint32_t closed(int k) { return coils(k).words().at(0) & 0x3F; }

    // The card takes these requests and never answers them (over HTTP: not for a minute).
    void silence(int k, const std::vector<std::uint32_t>& commands, const std::vector<const char*>& paths) {
        if (GetParam().tarlo) {
            for (std::uint32_t command : commands)
                host->setHook(slot(k), command,
                              [](const emulator::TarloRequest&) { return emulator::TarloReply::none(); });
            return;
        }
        for (const char* path : paths) {
            emulator::HttpScript late;
            late.delay = std::chrono::minutes(1);
            http->script("/card/" + emulator::objectCardName(slot(k)) + "/switch/" + path, late);
        }
    }
    void silenceEverything(int k) {
        silence(k,
                {emulator::scan_command::kScanning, emulator::scan_command::kAbort,
                 emulator::scan_command::kClear, kWriteCoils},
                {"scan/scanning", "scan/abort", "scan/clear", "coil_states"});
    }
    // Whether the card was sent the clear of its scan memory.
    bool cleared(int k) {
        if (GetParam().tarlo) {
            for (const auto& r : host->log())
                if (r.slot == slot(k) && r.code == emulator::scan_command::kClear) return true;
            return false;
        }
        const std::string target = "/card/" + emulator::objectCardName(slot(k)) + "/switch/scan/clear";
        for (const auto& r : http->requests())
            if (r.method == "PUT" && r.target == target) return true;
        return false;
    }
    ViStatus open() { return ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &vi); }
    bool names(const std::string& text, int k) const {
        return text.find("Slot " + std::to_string(slot(k)) + ":") != std::string::npos;
    }

    static constexpr int kFirstTarloSlot = 3;
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::unique_ptr<emulator::HttpEmulator> http;
    std::vector<std::unique_ptr<emulator::ObjectSessionCard>> objectCards;
    std::unique_ptr<emulator::TarloEmulator> host;
    std::unique_ptr<emulator::TarloSessionCards> tarloCards;
    std::string resource;
    int cards = 0;
    ViSession vi = VI_NULL;
};

// How many cards, and how many of them (the first ones) are silent on everything.
struct Crowd {
    int cards;
    int silent;
};

TEST_P(StopEveryCardSlowEmulatorTest, DisableStopsClearsAndOpensEveryAnsweringCardWithinItsBound) {
    for (const Crowd crowd : {Crowd{6, 3}, Crowd{11, 6}, Crowd{16, 8}, Crowd{16, 0}}) {
        SCOPED_TRACE(std::to_string(crowd.cards) + " cards, " + std::to_string(crowd.silent) + " silent");
        TearDown();
        vi = VI_NULL;
        objectCards.clear();
        tarloCards.reset();
        host.reset();
        http.reset();
        ASSERT_NO_FATAL_FAILURE(startCards(crowd.cards));
        ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
        for (int k = 0; k < crowd.silent; ++k)
            silenceEverything(k);

        const Clock::time_point start = Clock::now();
        const ViStatus status = ZeltoSwitch_Disable(vi);
        EXPECT_LT(Clock::now() - start, kDisableBound);
        const std::string text = lastError(vi).second;
        if (crowd.silent == 0) {
            EXPECT_EQ(status, VI_SUCCESS) << text;
        } else {
            EXPECT_NE(status, VI_SUCCESS);
        }
        for (int k = crowd.silent; k < crowd.cards; ++k) {
            EXPECT_FALSE(scan(k).scanning()) << "card " << slot(k) << " is stopped";
            EXPECT_TRUE(cleared(k)) << "card " << slot(k) << " is cleared";
            EXPECT_EQ(closed(k), 0u) << "card " << slot(k) << " is opened";
            EXPECT_FALSE(names(text, k)) << text << ": card " << slot(k) << " answered every request";
        }
    }
}

// The first of four cards takes its abort and never answers it: the others are stopped, the silent
// card is named, and the call waits for it no longer than the link's own time-out, once. Then the
// card answers again, and the reset takes no second time-out for the reply it never sent.
TEST_P(StopEveryCardSlowEmulatorTest, AbortScanStopsEveryCardItCanBesideACardSilentOnItsAbort) {
    ASSERT_NO_FATAL_FAILURE(startCards(4));
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    silence(0, {emulator::scan_command::kAbort}, {"scan/abort"});
    Clock::time_point start = Clock::now();
    EXPECT_NE(ZeltoSwitch_AbortScan(vi), VI_SUCCESS);
    EXPECT_LT(Clock::now() - start, GetParam().timeOut + std::chrono::seconds(3));
    const std::string text = lastError(vi).second;
    EXPECT_TRUE(names(text, 0)) << text;
    for (int k = 1; k < 4; ++k)
        EXPECT_FALSE(scan(k).scanning()) << "card " << slot(k) << " is stopped";

    if (GetParam().tarlo)
        scan(0).serve(*host, slot(0));
    else
        http->clearScripts();
    start = Clock::now();
    EXPECT_EQ(ZeltoSwitch_reset(vi), VI_SUCCESS) << lastError(vi).second;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "the reset";
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(scan(k).scanning()) << "card " << slot(k);
        EXPECT_EQ(closed(k), 0u) << "card " << slot(k);
    }
}

constexpr Form kForms[] = {Form{"ObjectProtocol", false, "", std::chrono::seconds(12)},
                           Form{"Tarlo", true, "127.0.119.11", std::chrono::seconds(25)}};

INSTANTIATE_TEST_SUITE_P(Forms, StopEveryCardSlowEmulatorTest, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
