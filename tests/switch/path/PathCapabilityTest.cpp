// The public path capability on simulated sessions with the test cards: routes made, read back and
// released, the coil image they leave, the errors of unknown names, of the routing model and of
// the path texts, the guards, and the debounce limits.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "link/device/FakeClientManager.h"
#include "link/http/TransferExceptions.h"
#include "switch/driver/ImpSwitchPath.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"
#include "switch/parts/LibSwitchScan.h"
#include "switch/path/PathMessages.h"
#include "switch/path/PathSessionSupport.h"

namespace {

using pathtest::PathSession;

class PathCapabilityTest : public ::testing::Test {
protected:
    void open(const std::string& card) { ASSERT_EQ(session.openSimulated(card).code, 0); }
    LibSwitchPath& path() { return session.path(); }
    std::string q(const std::string& name) { return session.qualified(name); }

    PathSession session;
};

TEST_F(PathCapabilityTest, ConnectReadBackAndDisconnectOnTheMatrix) {
    open("matrix");
    EXPECT_EQ(path().CanConnect("R1", "C1"), ZeltoSwitchPathAvailable);
    EXPECT_EQ(path().Connect("R1", "C1"), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x1})) << "K11 is coil 0";
    const std::string text = q("R1") + "->" + q("C1");
    EXPECT_EQ(path().GetPath("R1", "C1"), text);
    EXPECT_EQ(path().GetPath(" " + q("C1") + " ", "R1"), text) << "either order, qualified or not";
    EXPECT_EQ(path().CanConnect("C1", "R1"), ZeltoSwitchPathExists);

    EXPECT_EQ(path().Connect("R2", "C3"), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x21}));

    EXPECT_EQ(path().Disconnect("C1", "R1"), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x20}));
    EXPECT_EQ(outcomeOf([&] { path().GetPath("R1", "C1"); }).code, errorCode(0x80042008));

    EXPECT_EQ(path().DisconnectAll(), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(path().DisconnectAll(), 0) << "nothing left to release";
}

TEST_F(PathCapabilityTest, ReleaseOpensALoneNormallyClosedThrowAndRestsAChangeover) {
    // K1 is a changeover on coil 0 (energised: NO); K2 a lone normally-closed throw on coil 1, active low.
    const struct {
        const char* a;
        const char* b;
        std::uint32_t connected;
        std::uint32_t released;
    } cases[] = {
        {"COM", "NO", 0x1, 0x0}, // the changeover rests: NC closes again
        {"COM", "NC", 0x0, 0x0}, // opening NC would close NO: the changeover rests
        {"IN", "OUT", 0x0, 0x2}, // the throw opens: its coil is energised
    };
    open("changeover");
    for (const auto& c : cases) {
        EXPECT_EQ(path().Connect(c.a, c.b), 0) << c.a << "-" << c.b;
        EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{c.connected})) << c.a << "-" << c.b;
        EXPECT_EQ(path().Disconnect(c.a, c.b), 0) << c.a << "-" << c.b;
        EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{c.released})) << c.a << "-" << c.b;
        EXPECT_EQ(path().CanConnect(c.a, c.b), ZeltoSwitchPathAvailable) << c.a << "-" << c.b;
    }
    ASSERT_EQ(path().Connect("COM", "NC"), 0);
    ASSERT_EQ(path().Connect("IN", "OUT"), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x0}));
    EXPECT_EQ(path().DisconnectAll(), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x2}));
}

TEST_F(PathCapabilityTest, SeveralThreadsOnOneSessionAreServedOneCallAtATime) {
    open("matrix");
    // Each thread owns its own pair, so every call of it must succeed whatever the others do.
    const std::pair<const char*, const char*> pairs[] = {{"R1", "C1"}, {"R2", "C2"}};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (const auto& [a, b] : pairs)
        threads.emplace_back([&, a = a, b = b] {
            for (int i = 0; i < 200; ++i) {
                const Outcome made = outcomeOf([&] { path().Connect(a, b); });
                const Outcome read = outcomeOf([&] { path().GetPath(a, b); });
                const Outcome released = outcomeOf([&] { path().Disconnect(a, b); });
                if (made.code != 0 || read.code != 0 || released.code != 0) ++failures;
            }
        });
    threads.emplace_back([&] {
        for (int i = 0; i < 400; ++i)
            if (outcomeOf([&] { path().CanConnect("R1", "C3"); }).code != 0) ++failures;
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x0}));
}

TEST_F(PathCapabilityTest, RefusedChangeLeavesTheImageAsItWas) {
    open("matrix");
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    const struct {
        const char* a;
        const char* b;
        std::uint32_t code;
    } cases[] = {
        {"R1", "R1", 0x80042015}, // to itself
        {"C1", "R1", 0x8004200C}, // exists in the other order
        {"R1", "R2", 0x80042011}, // no route between two rows
    };
    for (const auto& c : cases) {
        const Outcome refused = outcomeOf([&] { path().Connect(c.a, c.b); });
        EXPECT_EQ(refused.code, errorCode(c.code)) << c.a << " " << c.b;
        EXPECT_FALSE(refused.text.empty());
        EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x1})) << c.a << " " << c.b;
    }
    EXPECT_EQ(outcomeOf([&] { path().Disconnect("R2", "C2"); }).code, errorCode(0x80042008));
}

// The text gives the name as the caller wrote it, after the fixed text of the code.
TEST_F(PathCapabilityTest, UnknownNamesNameTheChannel) {
    open("matrix");
    const std::string one = "Unknown channel specified for channel one. (Channel: '";
    const std::string two = "Unknown channel specified for channel two. (Channel: '";
    const std::function<void(const std::string&, const std::string&)> calls[] = {
        [&](const std::string& a, const std::string& b) { path().Connect(a, b); },
        [&](const std::string& a, const std::string& b) { path().Disconnect(a, b); },
        [&](const std::string& a, const std::string& b) { path().GetPath(a, b); },
    };
    for (const auto& call : calls) {
        const Outcome both = outcomeOf([&] { call("Q", "Z"); });
        EXPECT_EQ(both.code, kPathChannelOneUnknown);
        EXPECT_EQ(both.text, one + "Q')");
        const Outcome second = outcomeOf([&] { call("R1", " Z "); });
        EXPECT_EQ(second.code, kPathChannelTwoUnknown);
        EXPECT_EQ(second.text, two + " Z ')");
        const Outcome slot = outcomeOf([&] { call("9" + q("R1"), "C1"); });
        EXPECT_EQ(slot.code, kPathChannelOneUnknown) << "another slot";
        EXPECT_EQ(slot.text, one + "9" + q("R1") + "')");
    }
    const struct {
        std::string text;
        std::string name;
    } paths[] = {{"R1->Q", "Q"}, {"Q->C1", "Q"}, {"R1->X->C1", "X->C1"}};
    for (const auto& p : paths) {
        const Outcome set = outcomeOf([&] { path().SetPath(p.text); });
        EXPECT_EQ(set.code, kPathUnknownChannelName) << p.text;
        EXPECT_EQ(set.text, "Unknown channel name. (Channel: '" + p.name + "')");
    }
    EXPECT_EQ(path().CanConnect("Q", "Z"), ZeltoSwitchPathChannel1Unknown);
    EXPECT_EQ(path().CanConnect("R1", "Z"), ZeltoSwitchPathChannel2Unknown);
}

TEST_F(PathCapabilityTest, RoutesPassThroughConfigurationChannels) {
    open("attenpio");
    ASSERT_EQ(path().Connect("INH", "OUTH"), 0);
    EXPECT_EQ(path().GetPath("OUTH", "INH"), q("INH") + "->" + q("AH") + "," + q("AH") + "->" + q("OUTH"));
    ASSERT_EQ(path().Disconnect("INH", "OUTH"), 0);

    ASSERT_EQ(path().SetPath("IN->A,A->OUT,"), 0);
    const std::string text = q("IN") + "->" + q("A") + "," + q("A") + "->" + q("OUT");
    EXPECT_EQ(path().GetPath("OUT", "IN"), text);
    EXPECT_EQ(path().GetPath("IN", "OUT"), text);
    EXPECT_EQ(path().CanConnect("IN", "OUT"), ZeltoSwitchPathExists);
    EXPECT_EQ(path().Disconnect("OUT", "IN"), 0);
}

TEST_F(PathCapabilityTest, SetPathReportsTextAndRoutingErrors) {
    open("attenpio");
    const struct {
        const char* text;
        std::uint32_t code;
        const char* named = ""; // after the code's text
    } cases[] = {
        {"", 0x80042005},                               // empty: the routing model's own error
        {"IN", 0x8004200E},                             // the parser's
        {"IN->NOPE", 0x80047020, " (Channel: 'NOPE')"}, // an unknown name
        {"IN->OUT,OUT->A", 0x8004200A},                 // OUT cannot carry the path on
        {"A->OUT", 0x80042009},                         // a configuration channel cannot end a path
        {"IN->OUT", 0x80042013},                        // no relay joins them directly
    };
    for (const auto& c : cases) {
        const Outcome refused = outcomeOf([&] { path().SetPath(c.text); });
        EXPECT_EQ(refused.code, errorCode(c.code)) << c.text;
        EXPECT_EQ(refused.text, session.driver().errorManager().formatMessage(refused.code) + c.named)
            << c.text;
    }
    EXPECT_EQ(path().DisconnectAll(), 0);
}

TEST_F(PathCapabilityTest, GuardsComeBeforeAnyName) {
    const Outcome closed = outcomeOf([&] { path().Connect("Q", "Z"); });
    EXPECT_EQ(closed.code, errorCode(0x8004701D));
    EXPECT_EQ(closed.text, "A connection to the instrument has not been established.");
    bool settled = false;
    EXPECT_EQ(outcomeOf([&] { path().get_IsDebounced(settled); }).code, errorCode(0x8004701D));

    open("matrix");
    session.model().relayLevelMode = true;
    const std::function<void()> pathCalls[] = {
        [&] { path().Connect("Q", "Z"); },   [&] { path().Disconnect("R1", "C1"); },
        [&] { path().DisconnectAll(); },     [&] { path().SetPath("R1->C1"); },
        [&] { path().GetPath("R1", "C1"); }, [&] { path().CanConnect("R1", "C1"); },
    };
    for (const auto& call : pathCalls) {
        const Outcome refused = outcomeOf(call);
        EXPECT_EQ(refused.code, errorCode(0x80044420));
        EXPECT_EQ(refused.text, "Interface not available in this mode.");
    }
    EXPECT_TRUE(session.model().topology->explicitPaths.empty());
    // The debounce operations do not care about the mode.
    EXPECT_EQ(path().WaitForDebounce(10), 0);
    EXPECT_EQ(path().get_IsDebounced(settled), 0);
}

TEST_F(PathCapabilityTest, DebounceWaitIsBoundedToAMinute) {
    open("matrix");
    const struct {
        std::int32_t value;
        const char* text;
    } refused[] = {
        {60001,
         "Invalid value (60001) for method ImpSwitchPath::WaitForDebounce, parameter MaxTimeMilliseconds."},
        {-1, "Invalid value (-1) for method ImpSwitchPath::WaitForDebounce, parameter MaxTimeMilliseconds."},
    };
    for (const auto& r : refused) {
        const Outcome outcome = outcomeOf([&] { path().WaitForDebounce(r.value); });
        EXPECT_EQ(outcome.code, errorCode(0x80047010)) << r.value;
        EXPECT_EQ(outcome.text, r.text);
    }
    // A simulated card has always settled.
    EXPECT_EQ(path().WaitForDebounce(0), 0);
    EXPECT_EQ(path().WaitForDebounce(60000), 0);
    bool settled = false;
    EXPECT_EQ(path().get_IsDebounced(settled), 0);
    EXPECT_TRUE(settled);
    EXPECT_TRUE(session.driver().path().IsDebounced.readOnly());
}

// A device link whose every read fails with the given failure.
class FailingReads : public FakeClientManager {
public:
    explicit FailingReads(std::function<void()> fail) : fail(std::move(fail)) {}
    void getValue(const std::string&, jboe::Object&) override { fail(); }
    std::function<void()> fail;
};

// The session's only card is taken for an object-protocol card behind a device link that fails.
TEST_F(PathCapabilityTest, DeviceLinkTimeOutIsTheWaitRunningOutOfTime) {
    open("matrix");
    session.model().modules[0].transport = kTransportObjectProtocol;
    std::unique_ptr<ClientManager>& link = session.driver().clientManager;
    const struct {
        std::function<void()> fail;
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {[] { throw Wardek::ZeltoException(kPathDeviceTimeout, "Timeout exceeded."); }, 0x80042016,
         "Maximum time exceeded before the operation completed."},
        {[] { throw jboe::CheckTransfer("warning during transfer", {299}); }, 0x80047001,
         "Instrument error detected. Use ErrorQuery() to determine the error(s)."},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ClientManager> real = std::exchange(link, std::make_unique<FailingReads>(c.fail));
        const Outcome waited = outcomeOf([&] { path().WaitForDebounce(10); });
        link = std::move(real);
        EXPECT_EQ(waited.code, errorCode(c.code));
        EXPECT_EQ(waited.text, c.text);
    }
    session.model().modules[0].transport = kTransportTarlo;
}

// The sample matrix with both rows sources (a meter on R1, a supply on R2): a column the meter holds
// may not be given to the supply, whichever call asks, and a path that joins one source routes as on
// the plain matrix.
TEST_F(PathCapabilityTest, NoPathJoinsTwoSourcesThroughAColumn) {
    open("sourcematrix");
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    EXPECT_EQ(path().CanConnect("R2", "C1"), ZeltoSwitchPathSourceConflict);
    const Outcome connect = outcomeOf([&] { path().Connect("R2", "C1"); });
    EXPECT_EQ(connect.code, errorCode(0x8004200B));
    EXPECT_EQ(connect.text, "A connection between two different sources is not allowed.");
    EXPECT_EQ(outcomeOf([&] { path().SetPath(q("C1") + "->" + q("R2")); }).code, errorCode(0x8004200B));
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x1})) << "K21 stays open";

    EXPECT_EQ(path().CanConnect("R2", "C2"), ZeltoSwitchPathAvailable);
    EXPECT_EQ(path().Connect("R2", "C2"), 0);
    EXPECT_EQ(path().Connect("C3", "R1"), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x15}));
    EXPECT_EQ(path().Disconnect("R1", "C1"), 0);
    EXPECT_EQ(path().Connect("R2", "C1"), 0) << "the column is free of the meter again";
}

// A relay the commanded image holds closed without a path (here closed at relay level) joins as a
// path does.
TEST_F(PathCapabilityTest, RelayClosedAtRelayLevelJoinsASourceToo) {
    open("sourcematrix");
    session.model().relayLevelMode = true;
    ASSERT_EQ(session.lib->InstrumentSpecific->CloseRelays(q("K11")), 0);
    session.model().relayLevelMode = false;
    EXPECT_EQ(path().CanConnect("R2", "C1"), ZeltoSwitchPathSourceConflict);
    EXPECT_EQ(outcomeOf([&] { path().Connect("R2", "C1"); }).code, errorCode(0x8004200B));
    EXPECT_EQ(path().Connect("R2", "C3"), 0);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x21}));
}

// What the rule knows of the relays is kept between calls: each way of joining the supply on R2 to
// C1 is seen by the next call, and each way of parting them again too, so the meter may then take C1.
TEST_F(PathCapabilityTest, EveryWayOfJoiningAndPartingASourceIsSeen) {
    using Step = std::function<void(PathSession&)>;
    const Step connect = [](PathSession& s) { s.path().Connect("R2", "C1"); };
    // Relay-level calls need the relay-level mode, path calls refuse it.
    const auto relayLevel = [](PathSession& s, auto call) {
        s.model().relayLevelMode = true;
        const Outcome moved = outcomeOf([&] { call(*s.lib->InstrumentSpecific, s.qualified("K21")); });
        s.model().relayLevelMode = false;
        ASSERT_EQ(moved.code, 0) << moved.text;
    };
    const Step closeK21 = [&](PathSession& s) {
        relayLevel(s,
                   [](LibSwitchInstrumentSpecific& relays, const std::string& k) { relays.CloseRelays(k); });
    };
    const Step openK21 = [&](PathSession& s) {
        relayLevel(s,
                   [](LibSwitchInstrumentSpecific& relays, const std::string& k) { relays.OpenRelays(k); });
    };
    const Step scanKeepsIt = [](PathSession& s) {
        s.lib->Scan->ConfigureList("R2->C1", 2); // mode None keeps the path
        s.lib->Scan->Initiate();
    };
    const struct {
        const char* name;
        Step join;
        Step part;
    } cases[] = {
        {"Disconnect", connect, [](PathSession& s) { s.path().Disconnect("C1", "R2"); }},
        {"DisconnectAll", connect, [](PathSession& s) { s.path().DisconnectAll(); }},
        {"RelayLevel", closeK21, openK21},
        {"Reset", connect, [](PathSession& s) { s.lib->Utility->Reset(); }},
        {"Disable", connect, [](PathSession& s) { s.lib->Utility->Disable(); }},
        {"ScanThenDisconnect", scanKeepsIt, [](PathSession& s) { s.path().Disconnect("R2", "C1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.lib.reset(LibSwitch::Create());
        open("sourcematrix");
        EXPECT_EQ(path().CanConnect("R1", "C1"), ZeltoSwitchPathAvailable);
        const Outcome joined = outcomeOf([&] { c.join(session); });
        ASSERT_EQ(joined.code, 0) << joined.text;
        EXPECT_EQ(path().CanConnect("R1", "C1"), ZeltoSwitchPathSourceConflict) << "joined";
        EXPECT_EQ(outcomeOf([&] { path().Connect("R1", "C1"); }).code, errorCode(0x8004200B));
        const Outcome parted = outcomeOf([&] { c.part(session); });
        ASSERT_EQ(parted.code, 0) << parted.text;
        EXPECT_EQ(path().CanConnect("R1", "C1"), ZeltoSwitchPathAvailable) << "parted";
        EXPECT_EQ(outcomeOf([&] { path().Connect("R1", "C1"); }).code, 0);
        EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x1}));
        session.lib->Close();
    }
}

// Sources marked through the channel items at run time count at once.
TEST_F(PathCapabilityTest, SourcesMarkedThroughTheChannelItems) {
    open("matrix");
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    EXPECT_EQ(path().CanConnect("R2", "C1"), ZeltoSwitchPathAvailable);
    ImpSwitchChannels& channels = session.driver().channels();
    for (const char* name : {"R1", "R2"})
        ASSERT_EQ(channels.Item.get(q(name))->IsSourceChannel.set(true), 0);
    EXPECT_EQ(path().CanConnect("R2", "C1"), ZeltoSwitchPathSourceConflict);
    EXPECT_EQ(outcomeOf([&] { path().Connect("R2", "C1"); }).code, errorCode(0x8004200B));
    ASSERT_EQ(channels.Item.get(q("R1"))->IsSourceChannel.set(false), 0);
    EXPECT_EQ(path().Connect("R2", "C1"), 0);
}

} // namespace
