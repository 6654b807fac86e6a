// Trigger lines, the scan delay and run control against emulated cards on both transports.
#include <gtest/gtest.h>

#include <chrono>

#include "emulator/TarloPayload.h"
#include "link/device/ClientManager.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/scan/ScanCardsFixture.h"

namespace {

using scantest::Transport;

constexpr std::uint32_t kTarloTriggerLine = 0x7FFF0017;
constexpr std::uint32_t kTarloSoftwareTrigger = 0x7FFF0016;
constexpr std::uint32_t kTarloAbort = 0x7FFF0015;
constexpr std::uint32_t kTarloClear = 0x7FFF0013;
constexpr std::uint32_t kTarloWait = 0x7FFF001C;
constexpr ErrorCode kNotScanning = errorCode(0x80042007);
constexpr ErrorCode kMaxTime = errorCode(0x80042016);

// Each test runs once per transport, against two emulated cards. What reached a card is read from
// the host's command log on Tarlo, and from the card's stored values or the PUT requests on the
// object protocol, so most checks branch on cards.tarlo().
class ScanTriggersEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    // The cards are opened while the fixture is being constructed, where a fatal assertion cannot
    // be used. Checking the stored outcome here keeps the test body from running on a session that
    // failed to open.
    void SetUp() override { ASSERT_EQ(cards.opened.code, 0) << cards.opened.text; }

    // The (selector, line) of every trigger-line command since the log was cleared.
    std::vector<std::pair<std::int32_t, std::int32_t>> tarloLines() {
        std::vector<std::pair<std::int32_t, std::int32_t>> lines;
        for (const auto& r : cards.host->log()) {
            if (r.code != kTarloTriggerLine) continue;
            // The payload is read strictly in order: selector, line, then one byte that must be 0.
            emulator::TarloPayloadReader in(r.payload);
            // The selector is read into a local first because C++ leaves the evaluation order of
            // function arguments open: two reads inside the emplace_back call could swap selector
            // and line.
            const std::int32_t selector = in.i32();
            lines.emplace_back(selector, in.i32());
            EXPECT_EQ(in.u8(), 0);
        }
        return lines;
    }
    std::optional<jboe::Object> value(std::size_t k, const std::string& key) {
        // The tests ask for these values only on the object protocol. A card index out of range
        // throws instead of reading past the end.
        return cards.httpCards.at(k)->card.value("switch/" + key);
    }
    // Commands or writes each card got, by Tarlo code or object key.
    std::vector<int> perCard(std::uint32_t code, const std::string& key) {
        // Index k stands for slot 3 + k on Tarlo and for slot1_2, slot1_3 in the object paths. The
        // code matters only on Tarlo and the key only on the object protocol. Counts run from the
        // last clearLogs(), so a test clears the logs just before the call it measures.
        std::vector<int> n(cards.scan.size(), 0);
        if (cards.tarlo()) {
            for (const auto& r : cards.host->log())
                if (r.code == code) ++n.at(static_cast<std::size_t>(r.slot - 3));
        } else {
            // Only a PUT whose target matches exactly adds 1, so reads of the same key are not
            // counted.
            for (const auto& r : cards.http->requests())
                for (std::size_t k = 0; k < n.size(); ++k)
                    n[k] += r.method == "PUT" &&
                            r.target == "/card/slot1_" + std::to_string(2 + k) + "/switch/" + key;
        }
        return n;
    }
    void clearLogs() {
        if (cards.tarlo())
            cards.host->clearLog();
        else
            cards.http->clearLog();
    }
    // Both cards scanning a two-step list, waiting for software triggers.
    void startWaitingScan() {
        // Input 3 is the setting SendSoftwareTrigger accepts. Without it the scan would not wait
        // for the test's triggers.
        ASSERT_EQ(scan.put_Input(3), 0);
        // One entry per card, so that both cards take part in the scan.
        ASSERT_EQ(scan.ConfigureList(cards.name(0, "R1") + "->" + cards.name(0, "C1") + ";" +
                                         cards.name(1, "R2") + "->" + cards.name(1, "C2"),
                                     2),
                  0);
        ASSERT_EQ(scan.Initiate(), 0);
        ASSERT_TRUE(cards.scan[0]->scanning() && cards.scan[1]->scanning());
    }

    // Must stay declared before scan: members are initialised in declaration order, and scan is
    // bound to a reference obtained from cards.
    scantest::ScanCards cards{GetParam(), 2, "127.0.52.5"};
    LibSwitchScan& scan = cards.lib();
};

TEST_P(ScanTriggersEmulatorTest, LinesAreNumberedAsEachCardCountsThem) {
    const struct {
        std::int32_t value, tarloLine, objectLine;
    } cases[] = {
        {1103, 1003, 1103}, {1003, 1003, 1103}, {1100, 1000, 1100}, {1007, 1007, 1107}, {1108, 1108, 1108},
        {999, 999, 999},    {5, 5, 5},          {0, 0, 0},          {125, 125, 125},    {1200, 1200, 1200},
    };
    for (const auto& c : cases) {
        clearLogs();
        ASSERT_EQ(scan.put_Input(c.value), 0);
        ASSERT_EQ(scan.put_AdvancedOutput(c.value), 0);
        std::int32_t in = 0, out = 0;
        scan.get_Input(in);
        scan.get_AdvancedOutput(out);
        EXPECT_EQ(in, c.value);
        EXPECT_EQ(out, c.value);
        if (cards.tarlo()) {
            // Selector 3 is the input and 4 the advanced output. Each setter goes to both cards
            // before the next setter runs, hence input twice and then output twice.
            const std::pair<std::int32_t, std::int32_t> input{3, c.tarloLine}, output{4, c.tarloLine};
            EXPECT_EQ(tarloLines(), (std::vector{input, input, output, output})) << c.value;
        } else {
            for (std::size_t k = 0; k < 2; ++k) {
                EXPECT_EQ(value(k, "trigger/InitIn/line"), jboe::Object(c.objectLine)) << c.value;
                EXPECT_EQ(value(k, "trigger/PrimaryOut/line"), jboe::Object(c.objectLine)) << c.value;
                EXPECT_EQ(value(k, "trigger/InitIn/active"), jboe::Object(false));
                EXPECT_EQ(value(k, "trigger/PrimaryOut/active"), jboe::Object(false));
            }
        }
    }
}

TEST_P(ScanTriggersEmulatorTest, ConfigureTriggerSendsDelayAndBothLines) {
    // The delay is given in milliseconds and split into whole seconds and the remaining
    // nanoseconds: 1500.5 becomes 1 s and 500500000 ns, 61000.25 becomes 61 s and 250000 ns.
    const struct {
        double delay;
        std::int32_t seconds, nanoseconds;
    } delays[] = {{1500.5, 1, 500500000}, {1.001, 0, 1001000}, {0, 0, 0}, {61000.25, 61, 250000}};
    for (const auto& d : delays) {
        clearLogs();
        ASSERT_EQ(scan.ConfigureTrigger(d.delay, 1002, 1105), 0);
        if (cards.tarlo()) {
            using Line = std::pair<std::int32_t, std::int32_t>;
            // Unlike the single setters, ConfigureTrigger finishes one card before the next, so
            // the selectors alternate 3, 4, 3, 4. Output 1105 is sent as 1005.
            EXPECT_EQ(tarloLines(), (std::vector<Line>{{3, 1002}, {4, 1005}, {3, 1002}, {4, 1005}}));
            continue;
        }
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(value(k, "scan/delay_sec"), jboe::Object(d.seconds)) << d.delay;
            EXPECT_EQ(value(k, "scan/delay_nsec"), jboe::Object(d.nanoseconds)) << d.delay;
            // These lines are stored below scan/trigger, whereas put_Input and put_AdvancedOutput
            // write below trigger.
            EXPECT_EQ(value(k, "scan/trigger/InitIn/line"), jboe::Object(1102));
            EXPECT_EQ(value(k, "scan/trigger/PrimaryOut/line"), jboe::Object(1105));
            EXPECT_EQ(value(k, "scan/trigger/InitIn/active"), jboe::Object(false));
            EXPECT_EQ(value(k, "scan/trigger/PrimaryOut/active"), jboe::Object(false));
        }
    }
    double delay = 0;
    scan.get_Delay(delay);
    EXPECT_EQ(delay, 61000.25);

    EXPECT_EQ(outcomeOf([&] { scan.ConfigureTrigger(-1, 3, 2); }).code, errorCode(0x80018003));
    std::int32_t in = 0;
    scan.get_Input(in);
    scan.get_Delay(delay);
    EXPECT_EQ(in, 1002) << "a refused call stores nothing";
    EXPECT_EQ(delay, 61000.25);
    // The driver's flag and one card's state are set by hand to look like a running scan. One
    // scanning card of the two is enough for the guard to refuse changes.
    cards.driverScan().initiated = true;
    cards.scan[0]->setScanning(true);
    EXPECT_EQ(outcomeOf([&] { scan.ConfigureTrigger(-1, 3, 2); }).code, errorCode(0x80042006))
        << "the scan guard comes before the delay";
    EXPECT_EQ(outcomeOf([&] { scan.put_Input(3); }).code, errorCode(0x80042006));
    // Reading a setting stays allowed while the guard refuses to change it.
    EXPECT_EQ(scan.get_Input(in), 0);
}

TEST_P(ScanTriggersEmulatorTest, SoftwareTriggersReachOnlyScanningCards) {
    EXPECT_EQ(outcomeOf([&] { scan.SendSoftwareTrigger(); }).code, kNotScanning) << "before the input check";
    startWaitingScan();
    cards.scan[0]->setScanning(false); // the first card has finished
    clearLogs();
    ASSERT_EQ(scan.SendSoftwareTrigger(), 0);
    EXPECT_EQ(perCard(kTarloSoftwareTrigger, "scan/send_soft_trigger"), (std::vector<int>{0, 1}));
    EXPECT_EQ(cards.scan[1]->applied().size(), 1u) << "the trigger moved the card one step on";

    // Written straight into the driver's state, because put_Input is refused while a card scans.
    // The second card still has a step left, so the call gets past the scanning check and fails on
    // the input.
    cards.driverScan().input = 1;
    const Outcome wrongInput = outcomeOf([&] { scan.SendSoftwareTrigger(); });
    EXPECT_EQ(wrongInput.code, errorCode(0x80041001));
    EXPECT_EQ(wrongInput.text, "Trigger source is not set to software trigger");
}

TEST_P(ScanTriggersEmulatorTest, AbortStopsAndClearsEveryCard) {
    EXPECT_EQ(outcomeOf([&] { scan.Abort(); }).code, kNotScanning);
    startWaitingScan();
    cards.scan[0]->setScanning(false);
    clearLogs();
    ASSERT_EQ(scan.Abort(), 0);
    // The card that had already finished gets the abort and the clear as well, unlike a software
    // trigger, which skips it.
    EXPECT_EQ(perCard(kTarloAbort, "scan/abort"), (std::vector<int>{1, 1}));
    EXPECT_EQ(perCard(kTarloClear, "scan/clear"), (std::vector<int>{1, 1}));
    EXPECT_FALSE(cards.scan[1]->scanning());
    EXPECT_TRUE(cards.scan[1]->stream().empty());
    EXPECT_TRUE(cards.driverScan().initiated) << "until the next poll";
    EXPECT_EQ(scan.WaitForScanComplete(100), 0) << "the flag alone lets the wait through";
    // The second Abort finds no card scanning and is refused. The driver's flag is down
    // afterwards, so the same wait that passed above is now refused too.
    EXPECT_EQ(outcomeOf([&] { scan.Abort(); }).code, kNotScanning);
    EXPECT_FALSE(cards.driverScan().initiated);
    EXPECT_EQ(outcomeOf([&] { scan.WaitForScanComplete(100); }).code, kNotScanning);
}

TEST_P(ScanTriggersEmulatorTest, WaitEndsWithTheScanOrRunsOutOfTime) {
    // The input is left at its default, so this scan runs to its end without software triggers.
    // The list names only the first card, yet the wait below goes to both.
    ASSERT_EQ(scan.ConfigureList(cards.name(0, "R1") + "->" + cards.name(0, "C1"), 2), 0);
    ASSERT_EQ(scan.Initiate(), 0);
    clearLogs();
    EXPECT_EQ(scan.WaitForScanComplete(1234), 0);
    if (cards.tarlo()) {
        std::vector<std::vector<std::uint8_t>> waits;
        for (const auto& r : cards.host->log())
            if (r.code == kTarloWait) waits.push_back(r.payload);
        // The time travels as two big-endian 32-bit numbers, seconds then nanoseconds: 1234 ms is
        // 1 and 234000000, which is 0x0DF28E80.
        const std::vector<std::uint8_t> slice{0, 0, 0, 1, 0x0D, 0xF2, 0x8E, 0x80}; // 1 s, 234000000 ns
        EXPECT_EQ(waits, (std::vector{slice, slice})) << "one wait per card";
    } else {
        EXPECT_EQ(value(0, "wait_for_complete"), jboe::Object(1234));
        EXPECT_EQ(value(1, "wait_for_complete"), jboe::Object(1234));
    }
    // Nothing has asked the cards since: a second wait asks them again, and they have ended.
    clearLogs();
    EXPECT_EQ(scan.WaitForScanComplete(0), 0);
    EXPECT_EQ(perCard(kTarloWait, "wait_for_complete"), (std::vector<int>{1, 1}));

    // The finished scan left R1 to C1 made on the first card, and the next list starts with that
    // same pair.
    cards.session.path().DisconnectAll();
    startWaitingScan();
    // No trigger is sent, so the cards cannot finish and the 30 ms must run out.
    const Outcome late = outcomeOf([&] { scan.WaitForScanComplete(30); });
    if (cards.tarlo()) {
        EXPECT_EQ(late.code, kMaxTime);
        EXPECT_EQ(late.text, "Maximum time exceeded before the operation completed.");
    } else {
        EXPECT_EQ(late.code, errorCode(0x80044001)) << "the card's refusal, mapped as a plain method";
    }
}

// Once a wait has seen every card's scan end, relay reads feed the driver's copy of the coils again:
// a relay another session closed since is in it, so the next write keeps it.
TEST_P(ScanTriggersEmulatorTest, ReadsAfterACompletedWaitFeedTheDriversCopy) {
    ASSERT_EQ(scan.ConfigureList(cards.name(0, "R1") + "->" + cards.name(0, "C1"), 2), 0);
    ASSERT_EQ(scan.Initiate(), 0);
    ASSERT_EQ(scan.WaitForScanComplete(1000), 0);
    // Starting from the card's present words keeps the path the scan closed. Only bit 3 of the
    // third word is added, behind the driver's back.
    std::vector<std::uint32_t> held = cards.coils(0).words();
    held.at(2) |= 0x8; // K22, closed by another session
    cards.coils(0).setWords(held);
    // This read does the work under test: it must come after the wait, and it brings the card's
    // words into the driver's commanded image.
    const std::vector<std::int32_t> states =
        cards.session.driver().relayController->GetRelayStates(cards.name(0, "K22"));
    EXPECT_EQ(states, (std::vector<std::int32_t>{603}));
    // The whole image is compared, so both the scan's relay and the foreign one must be there.
    EXPECT_EQ(cards.session.model().images.commanded.at(0).words, held);
}

INSTANTIATE_TEST_SUITE_P(Transports, ScanTriggersEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         scantest::transportName);

// A wait longer than the Tarlo reply limit: the limit is raised for the call and restored after.
TEST(ScanWaitEmulatorTest, WaitOutlastsTheTarloReplyLimit) {
    // The reply limit of 150 ms is deliberately shorter than the 400 ms wait below, so an unraised
    // limit would end the call early with a link error.
    scantest::ScanCards cards(Transport::Tarlo, 1, "127.0.52.6", "DriverSetup=LurakTimeout=150");
    ASSERT_EQ(cards.opened.code, 0) << cards.opened.text;
    ClientManager& link = *cards.session.driver().clientManager;
    ASSERT_EQ(link.getTarloTimeoutMs(), 150);
    LibSwitchScan& scan = cards.lib();
    ASSERT_EQ(scan.put_Input(3), 0);
    ASSERT_EQ(scan.ConfigureList("R1->C1;R2->C2", 2), 0);
    ASSERT_EQ(scan.Initiate(), 0);

    const auto begin = std::chrono::steady_clock::now();
    const Outcome late = outcomeOf([&] { scan.WaitForScanComplete(400); });
    EXPECT_EQ(late.code, kMaxTime) << late.text << " (not the link's own time-out)";
    // Together with the error code this shows that the card used the full time, rather than the
    // call being cut off at 150 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(400));
    EXPECT_EQ(link.getTarloTimeoutMs(), 150) << "restored";

    // The timed-out wait did not stop the scan: one trigger for each of the two entries still
    // brings it to its end.
    ASSERT_EQ(scan.SendSoftwareTrigger(), 0);
    ASSERT_EQ(scan.SendSoftwareTrigger(), 0);
    EXPECT_EQ(scan.WaitForScanComplete(400), 0);
    // In mode 2 the first path stays closed when the second is made, so word 0 is still 1 in the
    // second image.
    EXPECT_EQ(cards.scan[0]->applied(), (std::vector<scantest::Image>{{1, 0, 0}, {1, 0, 8}}));
}

} // namespace
