// Channels and attenuators against an emulated card on both transports: the items carry the card's
// slot, an attenuator setting reaches the card's coils, and a setting is read from the coils the
// card reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/TarloPayload.h"
#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/path/EmulatedSwitchSession.h"

namespace {

using pathtest::Transport;

const std::string kCard = loadingtest::testDefinition("attenuators.dcf");

// The test card's table attenuator TAB on coils 4 to 7 (0, 10, 20, 40 dB), its linear one LIN on
// coils 8 to 12 (1 dB steps).
class PartsEmulatorTest : public pathtest::EmulatedSwitchSession {
protected:
    // The emulated card does not mark its coil states uncacheable; a read must reach it.
    void SetUp() override { openCard(kCard, "ATT-2", "127.0.143.1", 6, "Cache=false"); }

    LibSwitchAttenuator& attenuator(const std::string& name) {
        return *session.driver().attenuatorCollection->Item.get(name);
    }
    ImpSwitchChannels& channels() { return session.driver().channels(); }
};

TEST_P(PartsEmulatorTest, ItemsCarryTheSlotOfTheirCard) {
    const std::string slot = session.qualified("");
    ASSERT_EQ(slot, GetParam() == Transport::ObjectProtocol ? "102!" : "6!");
    std::string names;
    channels().GetNameList(names);
    EXPECT_EQ(names, slot + "OUT," + slot + "RF");
    EXPECT_EQ(channels().Name.get(2), slot + "RF");
    LibSwitchChannel* rf = channels().Item.get(" rf ");
    double bandwidth = 0;
    ASSERT_EQ(rf->Characteristics->Bandwidth.get(bandwidth), 0);
    EXPECT_EQ(bandwidth, 1e9);
    std::string attenuators;
    session.driver().attenuatorCollection->GetNameList(attenuators);
    EXPECT_EQ(attenuators, slot + "TAB," + slot + "LIN");
    EXPECT_TRUE(coils().writes().empty()) << "the collections never reach the card";
}

TEST_P(PartsEmulatorTest, SettingsReachTheCardAndAreReadFromIt) {
    ASSERT_EQ(attenuator("TAB").Setting.set(30), 0);
    EXPECT_EQ(coils().words(), (std::vector<std::uint32_t>{0x30}));
    ASSERT_EQ(attenuator("LIN").Setting.set(12.4), 0);
    EXPECT_EQ(coils().words(), (std::vector<std::uint32_t>{0xC30}));
    EXPECT_EQ(coils().writes().size(), 2u);
    EXPECT_EQ(outcomeOf([&] { attenuator("LIN").Setting.set(40); }).code, errorCode(0x80047010));
    EXPECT_EQ(coils().writes().size(), 2u) << "a refused value sends nothing";

    // What the card reports counts, not what the driver commanded.
    const struct {
        std::uint32_t word;
        double table; // negative: 0x8004441B
        double linear;
    } reported[] = {{0x50, 50, 0}, {0x500, 0, 5}, {0x1F80, -1, 31}, {0x0, 0, 0}};
    for (const auto& r : reported) {
        SCOPED_TRACE(r.word);
        coils().setWords({r.word});
        double val = -1;
        const Outcome table = outcomeOf([&] { attenuator("TAB").Setting.get(val); });
        if (r.table < 0) {
            EXPECT_EQ(table.code, errorCode(0x8004441B));
        } else {
            ASSERT_EQ(table.code, 0) << table.text;
            EXPECT_EQ(val, r.table);
        }
        ASSERT_EQ(attenuator("LIN").Setting.get(val), 0);
        EXPECT_EQ(val, r.linear);
    }
}

TEST_P(PartsEmulatorTest, WhileAScanRunsOnlyTheAttenuatorSettingIsRefused) {
    if (httpCard) {
        httpCard->card.setValue("switch/scan/scanning", jboe::Object(true));
    } else {
        host->setHook(6, 0x7FFF001A, [](const emulator::TarloRequest&) {
            emulator::TarloPayload reply;
            reply.i32(0).u8(1); // status, scanning
            return emulator::TarloReply{reply, true, false};
        });
    }
    session.driver().scan().initiated = true;
    EXPECT_EQ(outcomeOf([&] { attenuator("TAB").Setting.set(10); }).code, errorCode(0x80042006));
    EXPECT_TRUE(coils().writes().empty());
    double val = -1;
    EXPECT_EQ(attenuator("TAB").Setting.get(val), 0);
    EXPECT_EQ(val, 0);
    LibSwitchChannel* rf = channels().Item.get("RF");
    EXPECT_EQ(rf->IsSourceChannel.set(true), 0);
    bool source = false;
    EXPECT_EQ(rf->IsSourceChannel.get(source), 0);
    EXPECT_TRUE(source);
}

INSTANTIATE_TEST_SUITE_P(Transports, PartsEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         pathtest::transportName);

} // namespace
