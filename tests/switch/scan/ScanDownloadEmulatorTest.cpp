// How scan streams reach the cards: Tarlo blocks with their replies collected on the way, one array
// over the object protocol, the start command's items, and downloads or starts that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "emulator/TarloPayload.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/scan/ScanCardsFixture.h"

namespace {

using scantest::Transport;

constexpr std::uint32_t kTarloBlock = 0x7FFF0012;
constexpr std::uint32_t kTarloStart = 0x7FFF001E;
constexpr ErrorCode kCardStatus = errorCode(0x80018018);

std::string repeated(const std::string& step, int times) {
    std::string list;
    for (int i = 0; i < times; ++i)
        list += step;
    return list;
}

// The words of each block command the host received, in order.
std::vector<std::vector<std::uint32_t>> blocksOf(emulator::TarloEmulator& host) {
    std::vector<std::vector<std::uint32_t>> blocks;
    for (const auto& r : host.log()) {
        if (r.code != kTarloBlock) continue;
        emulator::TarloPayloadReader in(r.payload);
        auto& block = blocks.emplace_back();
        for (std::uint32_t n = in.u32(); n > 0 && in.ok(); --n)
            block.push_back(in.u32());
    }
    return blocks;
}

TEST(ScanDownloadEmulatorTest, TarloStreamsGoOutInFullBlocks) {
    scantest::ScanCards cards(Transport::Tarlo, 1, "127.0.52.3");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    // Each record is a make and a release step of two words each: 6400 words.
    ASSERT_EQ(scan.ConfigureList(repeated("R1->C1;", 1600), 0), 0);
    cards.host->clearLog();
    ASSERT_EQ(scan.Initiate(), 0);

    const auto blocks = blocksOf(*cards.host);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].size(), 2048u);
    EXPECT_EQ(blocks[1].size(), 2048u);
    EXPECT_EQ(blocks[2].size(), 2048u);
    EXPECT_EQ(blocks[3].size(), 256u);
    EXPECT_EQ(std::vector<std::uint32_t>(blocks[0].begin(), blocks[0].begin() + 8),
              (std::vector<std::uint32_t>{0xF0000113, 1, 0xE0000100, 0, 0xC0000113, 1, 0x80000100, 0}));
    EXPECT_EQ(std::vector<std::uint32_t>(blocks[3].end() - 2, blocks[3].end()),
              (std::vector<std::uint32_t>{0x10000120, 0}))
        << "word 3199 of the tag cycle carries tag 1 and the last mark";
    EXPECT_FALSE(cards.scan[0]->streamFaulty()) << "the card checks the tags itself";
    EXPECT_EQ(cards.scan[0]->steps().size(), 3200u);
    EXPECT_EQ(cards.scan[0]->starts(), 1);
}

// Replies are read on the way: with one card, once three blocks are out. A refused block ends the
// download there, and a broken stream is never started.
TEST(ScanDownloadEmulatorTest, RefusedBlockStopsTheDownload) {
    scantest::ScanCards cards(Transport::Tarlo, 1, "127.0.52.3");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    ASSERT_EQ(scan.ConfigureList(repeated("R1->C1;", 1600), 0), 0);
    cards.scan[0]->setStatus(kTarloBlock, kCardStatus);
    const Outcome failed = outcomeOf([&] { scan.Initiate(); });
    EXPECT_EQ(failed.code, kCardStatus);
    EXPECT_EQ(cards.scan[0]->blocks(), 3);
    EXPECT_EQ(cards.scan[0]->starts(), 0);
    EXPECT_FALSE(cards.driverScan().initiated);
    EXPECT_EQ(cards.session.commandedWords(), (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(cards.session.model().topology->explicitPaths.empty());
}

TEST(ScanDownloadEmulatorTest, ObjectProtocolCardTakesOneSignedArrayThenStarts) {
    scantest::ScanCards cards(Transport::ObjectProtocol, 1, "");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    ASSERT_EQ(scan.ConfigureList("R1->C1;R2->C2", 2), 0);
    cards.http->clearLog();
    ASSERT_EQ(scan.Initiate(), 0);

    jboe::Object expected;
    expected.resize(4);
    expected[0] = jboe::Object(static_cast<std::int32_t>(0xF0000113));
    expected[1] = jboe::Object(1);
    expected[2] = jboe::Object(static_cast<std::int32_t>(0xE0020133));
    expected[3] = jboe::Object(8);
    emulator::HttpCard& card = cards.httpCards[0]->card;
    EXPECT_EQ(card.value("switch/scan/scanlist_data"), expected);
    EXPECT_EQ(card.value("switch/scan/trigger_mask"), jboe::Object(0));
    const auto puts = [&] {
        std::vector<std::string> keys;
        for (const auto& r : cards.http->requests())
            if (r.method == "PUT" && r.target.find("/switch/scan/") != std::string::npos)
                keys.push_back(r.target.substr(r.target.find("/switch/scan/") + 13));
        return keys;
    };
    // The open reset the cards' trigger settings in the driver: the first start gives them to the
    // cards before it clears them.
    EXPECT_EQ(puts(), (std::vector<std::string>{"delay_sec", "delay_nsec", "trigger/InitIn/line",
                                                "trigger/InitIn/active", "trigger/PrimaryOut/line",
                                                "trigger/PrimaryOut/active", "clear", "scanlist_data",
                                                "trigger_mask", "initiate"}));
    cards.http->clearLog();
    ASSERT_EQ(scan.Initiate(), 0) << "the immediate scan has ended";
    EXPECT_EQ(puts(), (std::vector<std::string>{"clear", "scanlist_data", "trigger_mask", "initiate"}));
}

TEST(ScanDownloadEmulatorTest, TarloStartCarriesPassesAndDelay) {
    scantest::ScanCards cards(Transport::Tarlo, 1, "127.0.52.3");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    ASSERT_EQ(scan.ConfigureList("R1->C1", 2), 0);
    const struct {
        bool continuous;
        std::int32_t repeat;
        double delay;
        std::vector<std::int32_t> items;
    } cases[] = {
        {false, 3, 1500.5, {3, 1, 500500000, 0}},
        {true, -7, 1.001, {-1, 0, 1001000, 0}},
        {false, 0, 2999.9999999, {0, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        // Below -1 the pass count leaves Continuous as it was.
        ASSERT_EQ(scan.put_Continuous(c.continuous), 0);
        ASSERT_EQ(scan.put_Repeat(c.repeat), 0);
        ASSERT_EQ(scan.put_Delay(c.delay), 0);
        cards.session.path().DisconnectAll();
        ASSERT_EQ(scan.Initiate(), 0);
        EXPECT_EQ(cards.scan[0]->lastStart(), c.items) << c.delay;
        EXPECT_EQ(cards.scan[0]->applied().size(), std::size_t(std::max(1, c.items[0])))
            << "the card runs the passes asked for (a continuous scan one, then waits)";
        if (c.continuous) {
            EXPECT_EQ(scan.Abort(), 0) << "a continuous scan runs until aborted";
        }
    }
}

class ScanStartEmulatorTest : public ::testing::TestWithParam<Transport> {};

// The second card refuses a request: a Tarlo card the command with a status, an HTTP card the key
// under its switch path with a 500.
void refuseOnSecondCard(scantest::ScanCards& cards, std::uint32_t tarloCommand, const std::string& key) {
    if (cards.tarlo()) {
        cards.scan[1]->setStatus(tarloCommand, kCardStatus);
    } else {
        emulator::HttpScript refused;
        refused.status = 500;
        cards.http->script("/card/slot1_3/switch/" + key, refused);
    }
}

// The second card refuses its start.
void refuseSecondStart(scantest::ScanCards& cards) {
    refuseOnSecondCard(cards, kTarloStart, "scan/initiate");
}

// A list of one entry on each card, on the software trigger.
void configureTriggeredList(scantest::ScanCards& cards) {
    LibSwitchScan& scan = cards.lib();
    ASSERT_EQ(scan.put_Input(3), 0);
    ASSERT_EQ(scan.ConfigureList(cards.name(0, "R1") + "->" + cards.name(0, "C1") + ";" +
                                     cards.name(1, "R2") + "->" + cards.name(1, "C2"),
                                 2),
              0);
}

// The second card's refusal as the call answers it: its code, and a text that names the card.
void expectSecondCardsRefusal(scantest::ScanCards& cards, const Outcome& failed) {
    EXPECT_EQ(failed.code, cards.tarlo() ? kCardStatus : errorCode(0x80044001));
    const std::string refusing = "Slot " + std::to_string(cards.session.model().modules.at(1).slot) + ": ";
    EXPECT_EQ(failed.text.rfind(refusing, 0), 0u) << failed.text << ": the text names the card that refused";
    EXPECT_GT(failed.text.size(), refusing.size());
}

// Two cards waiting for software triggers; the second refuses its start.
TEST_P(ScanStartEmulatorTest, PartialStartStopsTheStartedCards) {
    scantest::ScanCards cards(GetParam(), 2, "127.0.52.4");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    ASSERT_NO_FATAL_FAILURE(configureTriggeredList(cards));
    refuseSecondStart(cards);
    expectSecondCardsRefusal(cards, outcomeOf([&] { scan.Initiate(); }));
    EXPECT_EQ(cards.scan[0]->starts(), 1);
    EXPECT_FALSE(cards.scan[0]->scanning()) << "the started card was stopped again";
    EXPECT_FALSE(cards.driverScan().initiated);
    EXPECT_TRUE(cards.session.model().topology->explicitPaths.empty());
    EXPECT_EQ(cards.scan[0]->steps().size(), cards.scan[1]->steps().size()) << "every card holds every step";
}

// The same two cards with an immediate list: the first card has played it by the time the second
// refuses its start. The driver then holds what the cards hold: a path the first card holds is a
// path (GetPath answers it, DisconnectAll opens it), a path the list opened on it is none.
TEST_P(ScanStartEmulatorTest, ARefusedStartLeavesTheDriverHoldingWhatTheCardsHold) {
    scantest::ScanCards cards(GetParam(), 2, "127.0.52.4");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    LibSwitchScan& scan = cards.lib();
    LibSwitchPath& path = cards.session.path();
    refuseSecondStart(cards);
    using Ends = std::pair<const char*, const char*>;
    const struct {
        const char* name;
        std::int32_t mode;
        std::vector<Ends> held, notHeld; // paths of the first card after the refused start
    } cases[] = {
        {"None", 2, {{"R1", "C1"}, {"R2", "C2"}}, {}},
        {"BreakBeforeMake", 0, {}, {{"R1", "C1"}, {"R2", "C2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(path.Connect(cards.name(0, "R2"), cards.name(0, "C2")), 0);
        ASSERT_EQ(scan.ConfigureList(cards.name(0, "R1") + "->" + cards.name(0, "C1") + ";" +
                                         cards.name(1, "R2") + "->" + cards.name(1, "C2"),
                                     c.mode),
                  0);
        EXPECT_NE(outcomeOf([&] { scan.Initiate(); }).code, 0);
        ASSERT_GT(cards.scan[0]->starts(), 0);
        EXPECT_EQ(cards.session.model().images.commanded.at(0).words, cards.coils(0).words())
            << "the driver's copy is what the first card holds";
        for (const auto& [a, b] : c.held)
            EXPECT_EQ(outcomeOf([&] { path.GetPath(cards.name(0, a), cards.name(0, b)); }).code, 0) << a << b;
        for (const auto& [a, b] : c.notHeld)
            EXPECT_EQ(outcomeOf([&] { path.GetPath(cards.name(0, a), cards.name(0, b)); }).code,
                      errorCode(0x80042008))
                << a << b;
        EXPECT_EQ(outcomeOf([&] { path.GetPath(cards.name(1, "R2"), cards.name(1, "C2")); }).code,
                  errorCode(0x80042008))
            << "the second card played nothing";
        ASSERT_EQ(path.DisconnectAll(), 0);
        EXPECT_EQ(cards.coils(0).words(), (std::vector<std::uint32_t>{0, 0, 0}));
        EXPECT_EQ(cards.coils(1).words(), (std::vector<std::uint32_t>{0, 0, 0}));
    }
}

// A started scan whose second card refuses its abort or its software trigger: the failure names that
// card.
TEST_P(ScanStartEmulatorTest, ARunControlRefusalNamesTheCard) {
    const struct {
        const char* name;
        std::uint32_t tarloCommand;
        const char* key;
        std::int32_t (LibSwitchScan::*call)();
    } refusals[] = {
        {"Abort", 0x7FFF0015, "scan/abort", &LibSwitchScan::Abort},
        {"SendSoftwareTrigger", 0x7FFF0016, "scan/send_soft_trigger", &LibSwitchScan::SendSoftwareTrigger},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        scantest::ScanCards cards(GetParam(), 2, "127.0.52.4");
        ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
        LibSwitchScan& scan = cards.lib();
        ASSERT_NO_FATAL_FAILURE(configureTriggeredList(cards));
        ASSERT_EQ(scan.Initiate(), 0);
        refuseOnSecondCard(cards, r.tarloCommand, r.key);
        expectSecondCardsRefusal(cards, outcomeOf([&] { (scan.*r.call)(); }));
    }
}

// The calls that configure, download to or reset every card, the second card refusing the request
// the call sends it (a Tarlo card with a status, an HTTP card with a 500): the failure names that
// card. A form the call writes nothing to, or writes to all cards in one request, has no row.
TEST_P(ScanStartEmulatorTest, AConfigurationDownloadOrResetRefusalNamesTheCard) {
    using namespace emulator::scan_command;
    const struct {
        const char* name;
        std::uint32_t tarloCommand; // 0: nothing to refuse on a Tarlo card
        const char* key;            // nullptr: nothing to refuse on an HTTP card
        std::function<std::int32_t(scantest::ScanCards&)> call;
    } refusals[] = {
        {"the clear before the start", kClear, "scan/clear", [](auto& c) { return c.lib().Initiate(); }},
        {"the list download", kScanBlock, "scan/scanlist_data", [](auto& c) { return c.lib().Initiate(); }},
        {"ConfigureTrigger", kTriggerLine, "scan/delay_sec",
         [](auto& c) { return c.lib().ConfigureTrigger(1.0, 3, 0); }},
        {"put_Input", kTriggerLine, "trigger/InitIn/line", [](auto& c) { return c.lib().put_Input(3); }},
        {"put_AdvancedOutput", kTriggerLine, "trigger/PrimaryOut/line",
         [](auto& c) { return c.lib().put_AdvancedOutput(2); }},
        {"ConfigureList", 0, "scan/mode",
         [](auto& c) { return c.lib().ConfigureList(c.name(0, "R1") + "->" + c.name(0, "C1"), 1); }},
        {"Reset", kReset, nullptr, [](auto& c) { return c.session.lib->Utility->Reset(); }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        if (GetParam() == Transport::Tarlo ? r.tarloCommand == 0 : r.key == nullptr) continue;
        scantest::ScanCards cards(GetParam(), 2, "127.0.52.4");
        ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
        ASSERT_NO_FATAL_FAILURE(configureTriggeredList(cards));
        refuseOnSecondCard(cards, r.tarloCommand, r.key ? r.key : "");
        expectSecondCardsRefusal(cards, outcomeOf([&] { r.call(cards); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ScanStartEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

} // namespace

namespace {

// One object-protocol and one Tarlo card in a session: both count for the flow control, only the
// Tarlo card sends blocks.
class MixedScanCards {
public:
    MixedScanCards() : httpCard(http, "slot1_2", scantest::scanCardDefinition(), "SCN-2X2", 3) {
        httpScan.serve(httpCard.card);
        files.serve(host);
        tarloScan.serve(host, 3);
        EXPECT_TRUE(host.start());
        opened = session.open("TCPIP0::" + http.host() + "::INSTR|TCPIP0::127.0.52.7::INSTR", "");
    }

    emulator::HttpEmulator http{"127.0.0.1"};
    pathtest::HttpSwitchCard httpCard;
    emulator::ScanCard httpScan{httpCard.coils};
    emulator::TarloEmulator host{"127.0.52.7"};
    emulator::TarloFiles files;
    pathtest::TarloSwitchCard tarloCard{host, files, 3, scantest::scanCardDefinition(), "SCN-2X2", 3};
    emulator::ScanCard tarloScan{tarloCard.coils};
    pathtest::PathSession session;
    Outcome opened;
};

TEST(ScanMixedEmulatorTest, EveryCardCountsForTheFlowControl) {
    MixedScanCards cards;
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    ImpSwitchState& model = cards.session.model();
    ASSERT_EQ(model.modules.size(), 2u);
    const std::size_t tarlo = model.modules[0].transport == kTransportTarlo ? 0 : 1;
    const std::string r1 = std::to_string(model.modules[tarlo].slot) + "!R1";
    const std::string c1 = std::to_string(model.modules[tarlo].slot) + "!C1";
    LibSwitchScan& scan = *cards.session.lib->Scan;
    // 2400 records of 4 words: five blocks for the Tarlo card.
    ASSERT_EQ(scan.ConfigureList(repeated(r1 + "->" + c1 + ";", 2400), 0), 0);

    cards.tarloScan.setStatus(kTarloBlock, kCardStatus);
    EXPECT_EQ(outcomeOf([&] { scan.Initiate(); }).code, kCardStatus);
    EXPECT_EQ(cards.tarloScan.blocks(), 4) << "with two cards the replies are read once four are out";
    EXPECT_EQ(cards.httpScan.starts(), 0);

    cards.tarloScan.setStatus(kTarloBlock, 0);
    ASSERT_EQ(scan.Initiate(), 0);
    EXPECT_EQ(cards.tarloScan.steps().size(), 4800u);
    EXPECT_EQ(cards.httpScan.steps().size(), 4800u) << "every card holds every step";
    EXPECT_FALSE(cards.tarloScan.streamFaulty());
    EXPECT_FALSE(cards.httpScan.streamFaulty());
    EXPECT_EQ(cards.httpScan.stream().size(), 4800u) << "a run word for each step of the other card";
}

} // namespace
