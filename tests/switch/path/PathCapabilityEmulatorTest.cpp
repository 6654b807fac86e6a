// The path capability end to end against emulated cards on both transports: the coil words each
// card holds after every call, the calls that must send nothing, and the debounce wait and query.
#include <gtest/gtest.h>

#include <memory>

#include "switch/path/EmulatedSwitchSession.h"
#include "switch/path/PathMessages.h"
#include "switch/path/PathSessionSupport.h"

namespace {

using pathtest::Transport;

// Read during static initialisation: readTextFile throws when the file cannot be opened, which
// ends the program before a test has run.
const std::string kMatrix = pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/matrix.dcf");

// One matrix card (rows R1, R2, columns C1 to C3, coil 3 x (row - 1) + column - 1) on the transport.
class PathCapabilityEmulatorTest : public pathtest::EmulatedSwitchSession {
protected:
    // openCard clears the card's write log last, so a test counts only the writes it causes
    // itself.
    void SetUp() override { openCard(kMatrix, "MTX-2X3", "127.0.41.1", 3); }

    // These words come from the emulated card, not from the driver's commanded image, so they show
    // what was really sent.
    std::vector<std::uint32_t> words() { return coils().words(); }
    LibSwitchPath& path() { return session.path(); }
};

TEST_P(PathCapabilityEmulatorTest, EveryPathCallLeavesTheCardWithItsCoils) {
    const std::string r1c1 = q("R1") + "->" + q("C1");
    // The steps build on each other, so their order matters. R1-C1 is coil 3 x 0 + 0 = 0 (0x01)
    // and R2-C3 is coil 3 x 1 + 2 = 5 (0x20), together 0x21. GetPath and CanConnect must leave
    // that word alone. Releasing R1-C1 leaves 0x20, and R1-C2 on coil 1 adds 0x02.
    const struct {
        std::function<void()> call;
        std::uint32_t word;
    } steps[] = {
        {[&] { path().Connect("R1", "C1"); }, 0x01},
        {[&] { path().Connect("C3", "R2"); }, 0x21},
        {[&] { EXPECT_EQ(path().GetPath("C1", "R1"), r1c1); }, 0x21},
        {[&] { EXPECT_EQ(path().CanConnect("R1", "C1"), ZeltoSwitchPathExists); }, 0x21},
        {[&] { path().Disconnect("C1", "R1"); }, 0x20},
        {[&] { path().SetPath(q("R1") + "->" + q("C2")); }, 0x22},
        {[&] { path().DisconnectAll(); }, 0x00},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].call();
        EXPECT_EQ(words(), (std::vector<std::uint32_t>{steps[i].word})) << "after step " << i;
    }
}

TEST_P(PathCapabilityEmulatorTest, RefusedCallsSendNothing) {
    // One relay is closed first, so that a refused call which wrongly cleared or rewrote the image
    // would show in the final 0x01.
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    coils().clearWrites();
    const struct {
        std::function<void()> call;
        std::uint32_t code;
    } refused[] = {
        {[&] { path().Connect("R1", "R1"); }, 0x80042015},
        {[&] { path().Connect("Q", "C2"); }, 0x80044406},
        {[&] { path().Disconnect("R2", "Z"); }, 0x80044407},
        {[&] { path().Disconnect("R2", "C2"); }, 0x80042008},
        {[&] { path().SetPath("R2->C1,C1->C2"); }, 0x8004200A},
        {[&] { path().WaitForDebounce(60001); }, 0x80047010},
        {[&] { path().WaitForDebounce(-1); }, 0x80047010},
    };
    for (const auto& r : refused)
        EXPECT_EQ(outcomeOf(r.call).code, errorCode(r.code));
    // Set only after the other refusals: in this mode path calls are refused before their names
    // are looked at, which would hide the codes above.
    session.model().relayLevelMode = true;
    EXPECT_EQ(outcomeOf([&] { path().DisconnectAll(); }).code, errorCode(0x80044420));

    EXPECT_TRUE(coils().writes().empty());
    // The two times just outside 0 to 60000 are refused before the card is asked to wait.
    EXPECT_EQ(coils().debounceWaits(), 0);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x01}));
}

TEST_P(PathCapabilityEmulatorTest, SettledCardEndsTheWaitAtOnce) {
    EXPECT_EQ(path().WaitForDebounce(1000), 0);
    // Starts as the opposite of the expected answer, so the test passes only if the call writes
    // it.
    bool settled = false;
    EXPECT_EQ(path().get_IsDebounced(settled), 0);
    EXPECT_TRUE(settled);
}

TEST_P(PathCapabilityEmulatorTest, UnsettledCardRunsOutOfTime) {
    if (httpCard) {
        httpCard->settled->store(false);
    } else {
        // Over Tarlo the wait and the query are separate requests with separate answers:
        // setDebounce sets the outcome of the wait, the settled flag that of the query. The HTTP
        // card answers both from the flag alone.
        tarloCard->coils.setDebounce(0, false);
        tarloCard->settled->store(false);
    }
    const Outcome waited = outcomeOf([&] { path().WaitForDebounce(5); });
    EXPECT_EQ(waited.code, kPathMaxTimeExceeded);
    EXPECT_EQ(waited.text, "Maximum time exceeded before the operation completed.");
    bool settled = true;
    EXPECT_EQ(path().get_IsDebounced(settled), 0);
    EXPECT_FALSE(settled);
}

// An object-protocol card is asked again after each 1 ms sleep; a Tarlo card gets the time limit and
// waits itself.
TEST_P(PathCapabilityEmulatorTest, EachCardWaitsAsItCan) {
    if (httpCard) {
        // The handler stays with the card after this block ends, so it shares ownership of the
        // counter instead of referring to a local.
        auto reads = std::make_shared<int>(0);
        httpCard->card.onGet("switch/is_debounced",
                             [reads](emulator::HttpCard&, const emulator::HttpRequest&) {
                                 // Answers false, false, true, so the wait must end on exactly the
                                 // third read, well within its 1000 ms.
                                 return emulator::HttpReply::changing(jboe::Object(++*reads >= 3));
                             });
        EXPECT_EQ(path().WaitForDebounce(1000), 0);
        EXPECT_EQ(*reads, 3);
    } else {
        // Drops the requests logged while the session was opened.
        host->clearLog();
        EXPECT_EQ(path().WaitForDebounce(1234), 0);
        std::vector<std::vector<std::uint8_t>> waits;
        for (const auto& r : host->log())
            if (r.code == 0x10004) waits.push_back(r.payload);
        // Exactly one wait request, carrying the limit as four bytes, high byte first: 0x04D2 = 4
        // x 256 + 210 = 1234.
        EXPECT_EQ(waits, (std::vector<std::vector<std::uint8_t>>{{0x00, 0x00, 0x04, 0xD2}}));
    }
}

TEST_P(PathCapabilityEmulatorTest, CardFailureEndsTheWait) {
    Outcome failed;
    if (httpCard) {
        httpCard->card.onGet("switch/is_debounced", [](emulator::HttpCard&, const emulator::HttpRequest&) {
            // An integer 1 is not accepted as true: both the wait and the query must fail on the
            // type.
            return emulator::HttpReply::withValue(jboe::Object(std::int64_t{1}));
        });
        failed = outcomeOf([&] { path().WaitForDebounce(10); });
        EXPECT_EQ(failed.code, errorCode(0x80044000)) << "not a boolean";
        bool settled = false;
        EXPECT_EQ(outcomeOf([&] { path().get_IsDebounced(settled); }).code, errorCode(0x80044000));
    } else {
        // The card reports itself settled along with the failing status, so the status has to win.
        tarloCard->coils.setDebounce(errorCode(0x80018018), true);
        failed = outcomeOf([&] { path().WaitForDebounce(10); });
        EXPECT_EQ(failed.code, errorCode(0x80018018)) << "the card's status";
    }
    EXPECT_FALSE(failed.text.empty());
    // The code must resolve to a text of its own, not to the placeholder for unknown codes.
    EXPECT_EQ(failed.text.find("(undefined error)"), std::string::npos) << failed.text;
}

INSTANTIATE_TEST_SUITE_P(Transports, PathCapabilityEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         pathtest::transportName);

const std::string kSourceMatrix =
    pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/sourcematrix.dcf");

// The matrix card with both rows sources: a meter on R1, a supply on R2.
class SourceRowsEmulatorTest : public PathCapabilityEmulatorTest {
protected:
    // Replaces the base SetUp, so only the source matrix is opened, on a loopback address of its
    // own.
    void SetUp() override { openCard(kSourceMatrix, "MTX-2X3S", "127.0.41.2", 3); }
};

TEST_P(SourceRowsEmulatorTest, ColumnTheMeterHoldsIsRefusedToTheSupply) {
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    coils().clearWrites();
    // CanConnect reports the conflict as a result, while Connect and SetPath fail with an error
    // for the same pair.
    EXPECT_EQ(path().CanConnect("R2", "C1"), ZeltoSwitchPathSourceConflict);
    const Outcome refused = outcomeOf([&] { path().Connect("R2", "C1"); });
    EXPECT_EQ(refused.code, errorCode(0x8004200B));
    EXPECT_EQ(refused.text, "A connection between two different sources is not allowed.");
    EXPECT_EQ(outcomeOf([&] { path().SetPath(q("R2") + "->" + q("C1")); }).code, errorCode(0x8004200B));
    EXPECT_TRUE(coils().writes().empty());
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x01}));
    // The supply itself is not blocked, only the column the meter holds: R2-C2 is coil 3 + 1 = 4
    // (0x10), which gives 0x11 with R1-C1.
    EXPECT_EQ(path().Connect("R2", "C2"), 0);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x11}));
}

// An open without reset takes the relays an earlier session left closed into its commanded image:
// they join as a path would.
TEST_P(SourceRowsEmulatorTest, RelayAnEarlierSessionLeftClosedJoins) {
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    // A second session on the same card while the first is still open; it has made no path of its
    // own, so it can know of R1-C1 only from the relay.
    pathtest::PathSession later;
    const Outcome opened = outcomeOf([&] { later.lib->Initialize(resource, false, false, ""); });
    ASSERT_EQ(opened.code, 0) << opened.text;
    ASSERT_EQ(later.commandedWords(), (std::vector<std::uint32_t>{0x01}));
    EXPECT_EQ(later.path().CanConnect("R2", "C1"), ZeltoSwitchPathSourceConflict);
    EXPECT_EQ(outcomeOf([&] { later.path().Connect("R2", "C1"); }).code, errorCode(0x8004200B));
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x01}));
    EXPECT_EQ(later.path().Connect("R2", "C3"), 0);
    // R2-C3 adds coil 5 (0x20), and the relay taken over from the first session stays closed.
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x21}));
}

// A derived fixture is a suite of its own and needs its own instantiation. The tests of the base
// suite are not run again on this card.
INSTANTIATE_TEST_SUITE_P(Transports, SourceRowsEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         pathtest::transportName);

} // namespace
