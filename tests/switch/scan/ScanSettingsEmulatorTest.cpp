// The scan settings and the running-scan poll against emulated cards on both transports: defaults,
// couplings, refusals, the guards in their order, and the poll that alone may clear the flag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "switch/model/ImpSwitchState.h"
#include "switch/scan/ScanCardsFixture.h"

namespace {

using scantest::Transport;

// Drives the scan settings through LibSwitchScan and compares what the getters, the driver's own
// scan object and the emulated cards then show. Tests that need a running scan set the driver's
// initiated flag and a card's scanning state by hand, since the driver polls the cards only while
// that flag is set. Refusals are caught with outcomeOf, and the setting is read back afterwards to
// show that it kept its value. The last test reads the call log file instead of the cards.
constexpr std::uint32_t kTarloScanning = 0x7FFF001A;

class ScanSettingsEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override { ASSERT_EQ(cards.opened.code, 0) << cards.opened.text; }

    // Scanning polls that reached the cards so far.
    std::size_t polls() {
        // Each transport keeps its own record of what arrived: the Tarlo host logs codes, the HTTP
        // server logs request targets. Counting there, not in the driver, shows whether a call
        // really went out to a card.
        std::size_t n = 0;
        if (cards.tarlo()) {
            for (const auto& r : cards.host->log())
                n += r.code == kTarloScanning;
        } else {
            for (const auto& r : cards.http->requests())
                n += r.target.find("scan/scanning") != std::string::npos;
        }
        return n;
    }
    // Makes the scanning query of card k fail until it is undone, on Tarlo by setting the status
    // back to 0 and on HTTP by clearing the scripts. Card 0 sits in slot 2, so k = 1 scripts
    // slot1_3.
    void failPollOf(std::size_t k) {
        if (cards.tarlo()) {
            cards.scan[k]->setStatus(kTarloScanning, errorCode(0x80018018));
        } else {
            emulator::HttpScript failing;
            failing.status = 500;
            cards.http->script("/card/slot1_" + std::to_string(2 + k) + "/switch/scan/scanning", failing);
        }
    }

    // Must stay above scan, which is bound to the library object that cards owns; members are
    // initialised in the order they are declared.
    scantest::ScanCards cards{GetParam(), 2, "127.0.52.1"};
    LibSwitchScan& scan = cards.lib();
};

TEST_P(ScanSettingsEmulatorTest, DefaultsAndCouplings) {
    // The starting values differ from the expected defaults, so a getter that returns 0 without
    // writing its argument fails the test.
    bool flag = true;
    std::int32_t n = -5;
    double delay = -1;
    std::string list = "x";
    EXPECT_EQ(scan.get_Continuous(flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(scan.get_Repeat(n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(scan.get_Delay(delay), 0);
    EXPECT_EQ(delay, 0.0);
    EXPECT_EQ(scan.get_List(list), 0);
    EXPECT_EQ(list, "");
    for (auto [getter, expected] :
         std::initializer_list<std::pair<std::int32_t (LibSwitchScan::*)(std::int32_t&), std::int32_t>>{
             {&LibSwitchScan::get_Mode, 2},
             {&LibSwitchScan::get_Input, 1},
             {&LibSwitchScan::get_AdvancedOutput, 0},
             {&LibSwitchScan::get_NumberOfColumns, 2},
             {&LibSwitchScan::get_NumberOfRows, 2}}) {
        EXPECT_EQ((scan.*getter)(n), 0);
        EXPECT_EQ(n, expected);
    }

    // The rows run in order on one object, and each starts from the state the row before left.
    // Setting Continuous rewrites Repeat to -1 or 0. Setting Repeat to -1 turns Continuous on and
    // 5 turns it off, but -7 leaves it as it was, which is why -7 is tried once with it on and
    // once with it off.
    const struct {
        std::function<void()> set;
        bool continuous;
        std::int32_t repeat;
    } couplings[] = {
        {[&] { scan.put_Continuous(true); }, true, -1},  {[&] { scan.put_Repeat(-7); }, true, -7},
        {[&] { scan.put_Continuous(false); }, false, 0}, {[&] { scan.put_Repeat(-7); }, false, -7},
        {[&] { scan.put_Repeat(-1); }, true, -1},        {[&] { scan.put_Repeat(5); }, false, 5},
    };
    for (std::size_t i = 0; i < std::size(couplings); ++i) {
        couplings[i].set();
        scan.get_Continuous(flag);
        scan.get_Repeat(n);
        EXPECT_EQ(flag, couplings[i].continuous) << "step " << i;
        EXPECT_EQ(n, couplings[i].repeat) << "step " << i;
    }
}

TEST_P(ScanSettingsEmulatorTest, RefusedValuesChangeNothing) {
    ASSERT_EQ(scan.put_Delay(12.5), 0);
    // NaN needs its own case because every ordered comparison with it is false, so a plain range
    // check written as "below or above" would let it through.
    for (double bad : {-0.5, std::nan(""), std::numeric_limits<double>::infinity(), 3e12}) {
        const Outcome refused = outcomeOf([&] { scan.put_Delay(bad); });
        EXPECT_EQ(refused.code, errorCode(0x80018003)) << bad;
        EXPECT_EQ(refused.text, "Scan Delay exceeds that allowed by hardware.");
    }
    double delay = 0;
    scan.get_Delay(delay);
    EXPECT_EQ(delay, 12.5);
    EXPECT_EQ(scan.put_Delay(0.0), 0);

    // These are the neighbours of the accepted range 0 to 2. The mode read back is still the
    // default 2.
    for (std::int32_t bad : {3, -1})
        EXPECT_EQ(outcomeOf([&] { scan.put_Mode(bad); }).code, errorCode(0x80018004));
    std::int32_t mode = -1;
    scan.get_Mode(mode);
    EXPECT_EQ(mode, 2);

    // The extra blanks and the trailing separator are there to show that the text is stored
    // untouched, while the parser makes a single entry of it.
    const std::string good = "  " + cards.name(0, "R1") + "->" + cards.name(0, "C1") + " ; ";
    ASSERT_EQ(scan.put_List(good), 0);
    // The first two texts parse to no entry at all and are refused for that; " ;" further down is
    // accepted because an empty step is an entry. In the last row C2 may end a path and so cannot
    // stand in the middle of one.
    const struct {
        std::string text;
        ErrorCode code;
    } lists[] = {
        {"", errorCode(0x80042004)},
        {" & ", errorCode(0x80042004)},
        {"R1->C1", errorCode(0x80047020)}, // two cards: names need their slot
        {cards.name(0, "R1") + "-" + cards.name(0, "C1"), errorCode(0x80042002)},
        {cards.name(0, "R1") + "->" + cards.name(0, "C2") + "->" + cards.name(0, "C1"),
         errorCode(0x8004200A)},
    };
    for (const auto& bad : lists)
        EXPECT_EQ(outcomeOf([&] { scan.put_List(bad.text); }).code, bad.code) << bad.text;
    std::string list;
    scan.get_List(list);
    EXPECT_EQ(list, good) << "the text exactly as accepted";
    ASSERT_EQ(cards.driverScan().scanEntries.size(), 1u) << "a refused list keeps the parsed entries";
    EXPECT_EQ(cards.driverScan().scanEntries[0].paths.size(), 1u);
    EXPECT_EQ(scan.put_List(" ;"), 0) << "one empty step";
    EXPECT_EQ(cards.driverScan().scanEntries.size(), 1u);
    EXPECT_EQ(cards.driverScan().scanEntries[0].emptyCount, 0);
}

// Each step breaks several rules at once, and the code that comes back tells which guard ran
// first: relay level mode, then a running scan, then the value itself.
TEST_P(ScanSettingsEmulatorTest, GuardsComeInTheirOrder) {
    ImpSwitchState& model = cards.session.model();
    std::int32_t n = 0;
    std::string list;
    model.relayLevelMode = true;
    EXPECT_EQ(outcomeOf([&] { scan.get_List(list); }).code, errorCode(0x80044420));
    EXPECT_EQ(scan.get_NumberOfColumns(n), 0) << "no mode guard";
    // Both lines are needed: the flag makes the guard poll, and the second card's answer makes the
    // poll find a scan.
    cards.driverScan().initiated = true;
    cards.scan[1]->setScanning(true);
    EXPECT_EQ(outcomeOf([&] { scan.put_Mode(1); }).code, errorCode(0x80044420)) << "the mode comes first";
    model.relayLevelMode = false;
    const Outcome scanning = outcomeOf([&] { scan.put_Mode(1); });
    EXPECT_EQ(scanning.code, errorCode(0x80042006));
    EXPECT_EQ(scanning.text, "The switch module is currently scanning through the scan list.");
    EXPECT_EQ(scan.get_Mode(n), 0) << "getters answer while the cards scan";
    // The value -1 would be refused with 0x80018003 on its own, so the scanning code proves that
    // the guard runs before the range check.
    EXPECT_EQ(outcomeOf([&] { scan.put_Delay(-1); }).code, errorCode(0x80042006)) << "before the value";

    // Closing must empty the parsed entries, because they hold pointers to channels of the model
    // that goes away.
    cards.session.lib->Close();
    const Outcome closed = outcomeOf([&] { scan.get_NumberOfRows(n); });
    EXPECT_EQ(closed.code, errorCode(0x8004701D));
    EXPECT_EQ(closed.text, "A connection to the instrument has not been established.");
    EXPECT_TRUE(cards.driverScan().scanEntries.empty()) << "the entries pointed into the closed model";
}

TEST_P(ScanSettingsEmulatorTest, OnlyAPollOfEveryCardEndsTheScan) {
    bool scanning = true;
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_FALSE(scanning);
    // With the flag still clear, get_IsScanning answers false without asking any card, so the poll
    // count stays at 0.
    cards.scan[1]->setScanning(true);
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_FALSE(scanning) << "another program's scan is not seen";
    EXPECT_EQ(polls(), 0u);

    ImpSwitchScan& driverScan = cards.driverScan();
    driverScan.initiated = true;
    // The answer has one bit for each card: only card 1 scans, so bit 1 is set and the value is
    // 0b10.
    EXPECT_EQ(driverScan.QueryIsScanning(), 0b10);
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_TRUE(scanning);

    // A card whose query is refused cannot say whether it scans: it counts as not scanning, and the
    // poll answers what the other cards say, on the road of a card that has answered too.
    failPollOf(0);
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_TRUE(scanning) << "the other card scans";
    EXPECT_NE(outcomeOf([&] { scan.put_Mode(1); }).code, 0) << "relay changes stay refused while it scans";
    std::int32_t mode = 0;
    scan.get_Mode(mode);
    EXPECT_EQ(mode, 2);
    // The card stopping does not change the driver by itself; the flag stays set until the next
    // poll.
    cards.scan[1]->setScanning(false);
    EXPECT_TRUE(driverScan.initiated) << "until a poll finds no card scanning";
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_FALSE(scanning);

    // With the failure undone both cards answer for themselves, and the flag is checked only after
    // this poll.
    if (cards.tarlo())
        cards.scan[0]->setStatus(kTarloScanning, 0);
    else
        cards.http->clearScripts();
    EXPECT_EQ(driverScan.QueryIsScanning(), 0);
    EXPECT_FALSE(driverScan.initiated);
    // The count is taken after the flag has been cleared, so a single query sent by put_Mode would
    // raise it.
    const std::size_t before = polls();
    EXPECT_EQ(scan.put_Mode(1), 0);
    EXPECT_EQ(polls(), before) << "nothing is asked once the scan has ended";
}

INSTANTIATE_TEST_SUITE_P(Transports, ScanSettingsEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

} // namespace

namespace {

// Belongs to the suite instantiated above and also runs on both transports, since googletest
// expands parameterised tests at start-up. The list and the mode are accepted together or not at
// all: the first row pairs a good list with mode 3, the others a bad list with the valid mode 0,
// and neither half may get through.
TEST_P(ScanSettingsEmulatorTest, ConfigureListKeepsTheOldListWhenRefused) {
    const std::string good = cards.name(0, "R1") + "->" + cards.name(0, "C1");
    ASSERT_EQ(scan.ConfigureList(good, 1), 0);
    const struct {
        std::string list;
        std::int32_t mode;
        ErrorCode code;
    } refused[] = {
        {cards.name(1, "R2") + "->" + cards.name(1, "C2"), 3, errorCode(0x80018004)},
        {"nothing->here", 0, errorCode(0x80047020)},
        {" & ", 0, errorCode(0x80042004)},
    };
    for (const auto& r : refused)
        EXPECT_EQ(outcomeOf([&] { scan.ConfigureList(r.list, r.mode); }).code, r.code) << r.list;
    std::string list;
    std::int32_t mode = 0;
    scan.get_List(list);
    scan.get_Mode(mode);
    EXPECT_EQ(list, good);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(cards.driverScan().scanEntries.size(), 1u);
    EXPECT_EQ(scan.Initiate(), 0) << "the list last accepted still runs";
    // The list names only channels of card 0, yet both cards must have been given mode 1.
    if (!cards.tarlo()) {
        EXPECT_EQ(cards.httpCards[0]->card.value("switch/scan/mode"), jboe::Object(1));
        EXPECT_EQ(cards.httpCards[1]->card.value("switch/scan/mode"), jboe::Object(1));
    }
}

TEST(ScanSettingsLogEmulatorTest, CallsAndRefusalsReachTheCallLog) {
    const std::string log = ::testing::TempDir() + "scan_calls.log";
    {
        scantest::ScanCards cards(Transport::ObjectProtocol, 1, "", "DriverSetup=logfile=" + log);
        ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
        EXPECT_EQ(cards.lib().put_Delay(2.5), 0);
        EXPECT_NE(outcomeOf([&] { cards.lib().put_Delay(-0.5); }).code, 0);
        EXPECT_EQ(cards.lib().ConfigureTrigger(1.5, 3, 1002), 0);
    }
    const auto lines = linesOf(log);
    const auto delays = linesWith(lines, "ImpSwitchScan::put_Delay");
    // The refused call is logged with its argument just like the accepted one, and the refusal
    // adds one error line of its own.
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_NE(delays[0].find("    val = 2.5"), std::string::npos) << delays[0];
    EXPECT_NE(delays[1].find("    val = -0.5"), std::string::npos) << delays[1];
    EXPECT_EQ(linesWith(lines, "Error:  Scan Delay exceeds that allowed by hardware.").size(), 1u);
    const auto trigger = linesWith(lines, "ImpSwitchScan::ConfigureTrigger");
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_NE(trigger[0].find("    ScanDelay = 1.5, TriggerInput = 3, AdvancedOutputVal = 1002"),
              std::string::npos)
        << trigger[0];
}

} // namespace
