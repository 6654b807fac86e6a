// What a test station meets when it opens a session on cards: an open without reset takes the
// relays over as the cards hold them but knows no path over them, an open with reset opens them; a
// slot given twice in "slots" or in a resource name, or a card reached through two parts of one, is
// refused before anything is contacted; an open that reaches no card, with or without slots, says
// which host and why; the sample cards are plain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "platform/Activation.h"
#include "support/LastError.h"
#include "support/NoRoute.h"
#include "switch/loading/TestDefinitions.h"

namespace {

constexpr ViStatus kNoPath = static_cast<ViStatus>(0xBFFA2008);
constexpr ViStatus kBadOptionValue = static_cast<ViStatus>(0xBFFA004C);
constexpr ViStatus kUnknownResource = static_cast<ViStatus>(0xBFFA0060);

using ivictest::lastError;

ViInt32 relayState(ViSession vi, const char* relay) {
    ViInt32 state = 0;
    EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, relay, &state), VI_SUCCESS)
        << relay << ": " << lastError(vi).second;
    return state;
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

// The test multiplexer (COM to CH1 through K1, to CH2 through K2, ...) served over HTTP and, at
// once, by a Tarlo host of its own address: the two forms a station opens.
class StationOpenEmulatorTest : public ::testing::Test {
protected:
    StationOpenEmulatorTest() {
        ZeltoSwitch_ClearError(VI_NULL);
        tarloCards.add({3, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"});
        tarloStarted = tarlo.start();
    }
    ~StationOpenEmulatorTest() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }
    std::string httpResource() const { return "TCPIP0::" + server.host() + "::INSTR"; }
    static std::string tarloResource() { return "TCPIP0::127.0.181.1::INSTR"; }
    ViStatus open(const std::string& resource, ViBoolean reset, const char* options = "") {
        return ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>(resource.c_str()), VI_FALSE, reset, options,
                                           &vi);
    }
    void close() {
        EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
        vi = VI_NULL;
    }
    // The resource opens nothing: refused as naming no device, with itself after the text, before
    // any host is asked.
    void expectRefusedBeforeAnyHost(const std::string& resource) {
        server.clearLog();
        tarlo.clearLog();
        EXPECT_EQ(open(resource, VI_TRUE), kUnknownResource);
        EXPECT_EQ(vi, static_cast<ViSession>(VI_NULL));
        EXPECT_EQ(lastError(VI_NULL),
                  std::make_pair(kUnknownResource, "ZeltoSwitch: Unknown resource.\r\n" + resource));
        EXPECT_TRUE(server.requests().empty()) << server.requests().size() << " requests";
        EXPECT_TRUE(tarlo.log().empty()) << tarlo.log().size() << " Tarlo requests";
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    emulator::HttpEmulator server;
    emulator::ObjectSessionCard card{server, {101, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"}};
    emulator::TarloEmulator tarlo{"127.0.181.1"};
    emulator::TarloSessionCards tarloCards{tarlo};
    bool tarloStarted = false;
    ViSession vi = VI_NULL;
};

// The README's sentences: a session closed with a path made leaves its relays closed; an open
// without reset reads them closed but knows no path over them, so a connect beside them joins two
// channels through COM; an open with reset opens every relay.
TEST_F(StationOpenEmulatorTest, AnOpenWithoutResetTakesTheRelaysOverButNoPath) {
    ASSERT_TRUE(tarloStarted);
    for (const std::string& resource : {httpResource(), tarloResource()}) {
        SCOPED_TRACE(resource);
        ASSERT_EQ(open(resource, VI_TRUE), VI_SUCCESS) << lastError(VI_NULL).second;
        ASSERT_EQ(ZeltoSwitch_Connect(vi, "COM", "CH1"), VI_SUCCESS) << lastError(vi).second;
        close();

        ASSERT_EQ(open(resource, VI_FALSE), VI_SUCCESS) << lastError(VI_NULL).second;
        EXPECT_EQ(relayState(vi, "K1"), ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED);
        char path[256] = "";
        EXPECT_EQ(ZeltoSwitch_GetPath(vi, "COM", "CH1", sizeof path, path), kNoPath) << path;
        ASSERT_EQ(ZeltoSwitch_Connect(vi, "COM", "CH2"), VI_SUCCESS) << lastError(vi).second;
        EXPECT_EQ(relayState(vi, "K1"), ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED) << "CH1 and CH2 joined";
        EXPECT_EQ(relayState(vi, "K2"), ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED);
        close();

        ASSERT_EQ(open(resource, VI_TRUE), VI_SUCCESS) << lastError(VI_NULL).second;
        for (const char* relay : {"K1", "K2", "K3", "K4"})
            EXPECT_EQ(relayState(vi, relay), ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN) << relay;
        close();
    }
}

// Every form of a slot given twice, simulated or on cards: refused with the option-value status and
// the whole value, no session, nothing sent to a card. A list without one still opens.
TEST_F(StationOpenEmulatorTest, ASlotGivenTwiceIsRefusedAndNothingOpens) {
    setenv("ZeltoLibs", ZELTO_SAMPLE_CARDS_DIR, 1);
    for (const char* slots : {"(1=mux,1=matrix)", "(1-2=mux,2=matrix)", "(1=mux,1=mux)"}) {
        for (const char* simulate : {"true", "false"}) {
            const std::string options = std::string("Simulate=") + simulate + ", DriverSetup=Slots=" + slots;
            SCOPED_TRACE(options);
            server.clearLog();
            EXPECT_EQ(open(httpResource(), VI_TRUE, options.c_str()), kBadOptionValue);
            EXPECT_EQ(vi, static_cast<ViSession>(VI_NULL));
            EXPECT_EQ(lastError(VI_NULL),
                      std::make_pair(kBadOptionValue, "ZeltoSwitch: The " + std::string(slots) +
                                                          " value in the option string is unknown."));
            EXPECT_TRUE(server.requests().empty()) << server.requests().size() << " requests";
        }
    }
    ASSERT_EQ(open(httpResource(), VI_TRUE, "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix)"), VI_SUCCESS)
        << lastError(VI_NULL).second;
    char model[256] = "";
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_MODEL, sizeof model, model),
              VI_SUCCESS);
    EXPECT_STREQ(model, "(1)MUX-2W4, (2)MTX-2X3");
    close();
}

// A card list of a resource name that names one card twice opens nothing either: refused with the
// status of a resource string that names no device and the string itself, before any host is asked.
TEST_F(StationOpenEmulatorTest, ASlotGivenTwiceInTheResourceNameIsRefusedAndNothingOpens) {
    for (const char* slots : {"::slot1_1,1_1", "::slot1_1,slot1_1", "::SLOT1_2,1_1,1_2"}) {
        const std::string resource = "TCPIP0::" + server.host() + slots + "::INSTR";
        SCOPED_TRACE(resource);
        expectRefusedBeforeAnyHost(resource);
    }
    ASSERT_EQ(open("TCPIP0::" + server.host() + "::slot1_1::INSTR", VI_TRUE), VI_SUCCESS)
        << lastError(VI_NULL).second;
    close();
}

// An "::inst" part names one card: a list after it opens nothing, and no number of it is taken
// for a host.
TEST_F(StationOpenEmulatorTest, ACardListAfterInstIsRefusedAndNothingOpens) {
    ASSERT_TRUE(tarloStarted);
    for (const std::string& host : {server.host(), std::string("127.0.181.1")})
        for (const char* slots : {"::inst2,2", "::inst3,4"}) {
            const std::string resource = "TCPIP0::" + host + slots + "::INSTR";
            SCOPED_TRACE(resource);
            expectRefusedBeforeAnyHost(resource);
        }
}

// An open that reaches no card keeps "No modules initialized." and says after it, on a line of its
// own, which host it asked and why that host gave no card.
TEST_F(StationOpenEmulatorTest, AnOpenThatReachesNoCardNamesTheHostAndTheCause) {
    constexpr ViStatus kNoModules = static_cast<ViStatus>(0xBFFA51B1);
    // Nothing listens on this address: over HTTP and over Tarlo the connection is refused at once.
    const std::pair<std::string, std::string> cases[] = {
        {"TCPIP0::127.0.181.9::INSTR", "127.0.181.9: connection refused"},
        {"TCPIP0::127.0.181.9:1::INSTR", "127.0.181.9:1: connection refused"},
        {"TCPIP0::127.0.181.9::INSTR|TCPIP0::127.0.181.10::INSTR",
         "127.0.181.9: connection refused; 127.0.181.10: connection refused"},
    };
    for (const auto& [resource, elaboration] : cases) {
        SCOPED_TRACE(resource);
        EXPECT_EQ(open(resource, VI_FALSE), kNoModules);
        EXPECT_EQ(lastError(VI_NULL),
                  std::make_pair(kNoModules, "ZeltoSwitch: No modules initialized.\r\n" + elaboration));
    }
}

// One card reached twice through one resource name opens nothing, however the parts name its host:
// refused before any host is asked, with the two parts that reach it after the text.
TEST_F(StationOpenEmulatorTest, ACardReachedTwiceIsRefusedAndNothingOpens) {
    ASSERT_TRUE(tarloStarted);
    const std::string http = "TCPIP0::" + server.host();
    const std::string byName = "TCPIP0::localhost" + server.host().substr(server.host().find(':'));
    const std::string onTarlo = "TCPIP0::127.0.181.1";
    const std::pair<std::string, std::string> parts[] = {
        {http + "::INSTR", http + "::INSTR"},
        {http + "::slot1_1::INSTR", http + "::slot1_1::INSTR"},
        {http + "::INSTR", http + "::slot1_1::INSTR"},
        {http + "::slot1_1::INSTR", byName + "::INSTR"},
        {onTarlo + "::INSTR", onTarlo + "::INSTR"},
        {onTarlo + "::inst3::INSTR", onTarlo + "::inst3::INSTR"},
        {onTarlo + "::slot0_3::INSTR", onTarlo + "::inst3::INSTR"},
        // one port, written with a leading zero
        {http + "::INSTR",
         "TCPIP0::127.0.0.1:0" + server.host().substr(server.host().find(':') + 1) + "::INSTR"},
    };
    for (const auto& [first, second] : parts) {
        const std::string resource = first + "|" + second;
        SCOPED_TRACE(resource);
        expectRefusedBeforeAnyHost(resource);
    }
}

// A refused resource name is quoted as the program wrote it, blanks and separators included: the
// whole name, not its parts joined again nor only the part at fault.
TEST_F(StationOpenEmulatorTest, ARefusedResourceNameIsQuotedAsWritten) {
    const std::string http = "TCPIP0::" + server.host();
    const std::string elsewhere = "TCPIP0::127.0.181.9::INSTR";
    const std::string names[] = {
        http + "::INSTR , " + http + "::inst1::INSTR",
        http + "::INSTR|" + elsewhere + "|" + http + "::slot1_1::INSTR",
        elsewhere + " | " + http + "::slot1_1,1_1::INSTR",
        elsewhere + "|" + http + "::inst2,3::INSTR",
    };
    for (const std::string& resource : names) {
        SCOPED_TRACE(resource);
        expectRefusedBeforeAnyHost(resource);
    }
}

// Two parts on one host with slots of their own each open each card once, and a Connect moves the
// relay of the card it names, on either form.
TEST_F(StationOpenEmulatorTest, PartsWithSlotsOfTheirOwnOpenEachCardOnce) {
    emulator::ObjectSessionCard second{server, {102, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"}};
    emulator::TarloEmulator twoSlots{"127.0.181.2"};
    emulator::TarloSessionCards twoSlotCards{twoSlots};
    twoSlotCards.add({3, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"});
    twoSlotCards.add({5, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"});
    ASSERT_TRUE(twoSlots.start());
    const std::string http = "TCPIP0::" + server.host();
    const std::string byName = "TCPIP0::localhost" + server.host().substr(server.host().find(':'));
    const std::string leadingZero = "TCPIP0::127.0.0.1:0" + std::to_string(server.port());
    struct Form {
        std::string resource;
        const char* channel;
        std::function<std::vector<std::uint32_t>()> named;
        std::function<std::vector<std::uint32_t>()> other;
    };
    const Form forms[] = {
        {http + "::slot1_1::INSTR|" + byName + "::slot1_2::INSTR", "102!COM",
         [&] { return second.coils().words(); }, [&] { return card.coils().words(); }},
        // one port, written with a leading zero: the same mainframe, numbered as such
        {http + "::slot1_1::INSTR|" + leadingZero + "::slot1_2::INSTR", "102!COM",
         [&] { return second.coils().words(); }, [&] { return card.coils().words(); }},
        {"TCPIP0::127.0.181.2::inst3::INSTR|TCPIP0::127.0.181.2::inst5::INSTR", "5!COM",
         [&] { return twoSlotCards.coils(5).words(); }, [&] { return twoSlotCards.coils(3).words(); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.resource);
        ASSERT_EQ(open(form.resource, VI_TRUE), VI_SUCCESS) << lastError(VI_NULL).second;
        ViInt32 count = 0;
        EXPECT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", IVI_ATTR_CHANNEL_COUNT, &count), VI_SUCCESS);
        EXPECT_EQ(count, 32) << "two cards of 16 channels each";
        const std::string ch1 =
            std::string(form.channel).substr(0, std::string(form.channel).find('!')) + "!CH1";
        ASSERT_EQ(ZeltoSwitch_Connect(vi, form.channel, ch1.c_str()), VI_SUCCESS) << lastError(vi).second;
        EXPECT_EQ(form.named().at(0) & 1u, 1u) << "K1 closed on the card named";
        EXPECT_EQ(form.other().at(0) & 1u, 0u);
        close();
    }
}

// HTTP and Tarlo mainframes in one resource name, in either order: every card has a number of its
// own, a later mainframe numbered on from the earlier ones, and a Connect on a number closes the
// relay of that card alone.
TEST_F(StationOpenEmulatorTest, MainframesOfBothFormsGiveEveryCardANumberOfItsOwn) {
    ASSERT_TRUE(tarloStarted);
    emulator::ObjectSessionCard second{server, {102, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"}};
    emulator::TarloEmulator twoSlots{"127.0.181.3"};
    emulator::TarloSessionCards twoSlotCards{twoSlots};
    twoSlotCards.add({3, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"});
    twoSlotCards.add({5, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"});
    ASSERT_TRUE(twoSlots.start());
    emulator::HttpEmulator otherServer;
    emulator::ObjectSessionCard third{otherServer, {101, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"}};
    const std::string http = "TCPIP0::" + server.host();
    const std::string otherHttp = "TCPIP0::" + otherServer.host();
    using Coils = std::function<std::uint32_t()>;
    const auto k1 = [](emulator::CoilCard& coils) {
        return Coils([&coils] { return coils.words().at(0) & 1u; });
    };
    struct Form {
        std::string resource;
        std::vector<std::pair<std::string, Coils>> cards; // its number, and its K1
    };
    const Form forms[] = {
        {http + "::INSTR|TCPIP0::127.0.181.3::INSTR",
         {{"101", k1(card.coils())},
          {"102", k1(second.coils())},
          {"203", k1(twoSlotCards.coils(3))},
          {"205", k1(twoSlotCards.coils(5))}}},
        {http + "::slot1_1::INSTR|TCPIP0::127.0.181.1::inst3::INSTR",
         {{"101", k1(card.coils())}, {"203", k1(tarloCards.coils(3))}}},
        {http + "::slot1_1::INSTR|TCPIP0::127.0.181.1::inst3::INSTR|" + otherHttp + "::INSTR",
         {{"101", k1(card.coils())}, {"203", k1(tarloCards.coils(3))}, {"301", k1(third.coils())}}},
        // the Tarlo mainframe first, as before: numbered by its place
        {"TCPIP0::127.0.181.1::inst3::INSTR|" + http + "::slot1_1::INSTR",
         {{"3", k1(tarloCards.coils(3))}, {"201", k1(card.coils())}}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.resource);
        ASSERT_EQ(open(form.resource, VI_TRUE), VI_SUCCESS) << lastError(VI_NULL).second;
        char text[4096] = "";
        ASSERT_EQ(
            ZeltoSwitch_GetAttributeViString(vi, "", ZELTOSWITCH_ATTR_LIST_OF_CHANNELS, sizeof text, text),
            VI_SUCCESS);
        std::set<std::string> slots;
        for (const std::string& channel : split(text))
            slots.insert(channel.substr(0, channel.find('!')));
        std::set<std::string> expected;
        for (const auto& [slot, coil] : form.cards)
            expected.insert(slot);
        EXPECT_EQ(slots, expected) << text;
        for (const auto& [slot, coil] : form.cards) {
            const std::string com = slot + "!COM";
            const std::string ch1 = slot + "!CH1";
            ASSERT_EQ(ZeltoSwitch_Connect(vi, com.c_str(), ch1.c_str()), VI_SUCCESS)
                << slot << ": " << lastError(vi).second;
            for (const auto& [other, otherCoil] : form.cards)
                EXPECT_EQ(otherCoil(), other == slot ? 1u : 0u)
                    << "K1 of " << other << " after a Connect on " << slot;
            ASSERT_EQ(ZeltoSwitch_Disconnect(vi, com.c_str(), ch1.c_str()), VI_SUCCESS)
                << lastError(vi).second;
        }
        close();
    }
}

// A Tarlo host written with its port, the Tarlo port itself, opens as the host without it does:
// the same card, the same number, whichever way the port is written.
TEST_F(StationOpenEmulatorTest, ATarloHostWrittenWithItsPortOpensAsWithout) {
    ASSERT_TRUE(tarloStarted);
    for (const char* resource : {"TCPIP0::127.0.181.1:7117::INSTR", "TCPIP0::127.0.181.1:07117::INSTR",
                                 "TCPIP0::127.0.181.1:7117::inst3::INSTR", "127.0.181.1:7117"}) {
        SCOPED_TRACE(resource);
        ASSERT_EQ(open(resource, VI_TRUE), VI_SUCCESS) << lastError(VI_NULL).second;
        char text[4096] = "";
        ASSERT_EQ(
            ZeltoSwitch_GetAttributeViString(vi, "", ZELTOSWITCH_ATTR_LIST_OF_CHANNELS, sizeof text, text),
            VI_SUCCESS);
        EXPECT_EQ(std::string(text).rfind("3!", 0), 0u) << text;
        ASSERT_EQ(ZeltoSwitch_Connect(vi, "3!COM", "3!CH1"), VI_SUCCESS) << lastError(vi).second;
        EXPECT_EQ(tarloCards.coils(3).words().at(0) & 1u, 1u);
        close();
    }
}

// An open that names its slots and reaches no host says which hosts it asked and why, as an open
// without slots does, and keeps its status; a host that answered but holds no such card keeps the
// text alone.
TEST_F(StationOpenEmulatorTest, AnOpenWithSlotsThatReachesNoHostNamesTheHostAndTheCause) {
    ASSERT_TRUE(tarloStarted);
    constexpr ViStatus kNoModuleAtSlot = static_cast<ViStatus>(0xBFFA51B8);
    const std::string noCard = "ZeltoSwitch: The specified module does not exist at the specified slot.";
    const std::string refused = noCard + "\r\n127.0.181.9: connection refused";
    struct Case {
        std::string resource;
        const char* options;
        std::string text;
    };
    const Case cases[] = {
        {"TCPIP0::127.0.181.9::inst3::INSTR", "", refused},
        {"TCPIP0::127.0.181.9::slot1_2,1_3::INSTR", "", refused},
        {"TCPIP0::127.0.181.9::INSTR", "DriverSetup=Slots=(1)", refused},
        {"TCPIP0::127.0.181.9::inst3::INSTR|TCPIP0::127.0.181.10::inst3::INSTR", "",
         noCard + "\r\n127.0.181.9: connection refused; 127.0.181.10: connection refused"},
        {"TCPIP0::127.0.181.1::inst4::INSTR", "", noCard},
        {"TCPIP0::" + server.host() + "::slot1_9::INSTR", "", noCard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        EXPECT_EQ(open(c.resource, VI_FALSE, c.options), kNoModuleAtSlot);
        EXPECT_EQ(lastError(VI_NULL), std::make_pair(kNoModuleAtSlot, c.text));
    }
}

// A name that never resolves is named with its cause whatever the resource asks of it, and beside
// the other hosts of the resource name that gave no card, each with its own cause.
TEST_F(StationOpenEmulatorTest, AnUnknownHostNameIsNamedWithItsCause) {
    constexpr ViStatus kInternal = static_cast<ViStatus>(0xBFFA51A0);
    const std::string unknown = "cards.invalid: name resolution failed";
    const std::string refused = "127.0.181.9: connection refused";
    const std::pair<std::string, std::string> cases[] = {
        {"TCPIP0::cards.invalid::INSTR", unknown},
        {"TCPIP0::cards.invalid::inst3::INSTR", unknown},
        {"TCPIP0::127.0.181.9::INSTR|TCPIP0::cards.invalid::INSTR", refused + "; " + unknown},
        {"TCPIP0::cards.invalid::INSTR|TCPIP0::127.0.181.9::inst3::INSTR", unknown + "; " + refused},
        {httpResource() + "|TCPIP0::cards.invalid::INSTR", unknown},
    };
    for (const auto& [resource, elaboration] : cases) {
        SCOPED_TRACE(resource);
        EXPECT_EQ(open(resource, VI_FALSE), kInternal);
        EXPECT_EQ(lastError(VI_NULL),
                  std::make_pair(kInternal, "ZeltoSwitch: An internal error has occurred: hostname "
                                            "unreachable.\r\n" +
                                                elaboration));
    }
}

// A host with no route to it (an address beyond every route of the test's own network, which holds
// only loopback) is named with that cause, with and without slots.
TEST_F(StationOpenEmulatorTest, AHostWithNoRouteIsNamedWithItsCause) {
    const char* address = "192.0.2.1";
    if (!ivictest::hasNoRouteTo(address)) GTEST_SKIP() << "this network routes " << address;
    constexpr ViStatus kNoModules = static_cast<ViStatus>(0xBFFA51B1);
    constexpr ViStatus kNoModuleAtSlot = static_cast<ViStatus>(0xBFFA51B8);
    const std::pair<const char*, std::pair<ViStatus, std::string>> cases[] = {
        {"TCPIP0::192.0.2.1::INSTR", {kNoModules, "ZeltoSwitch: No modules initialized."}},
        {"TCPIP0::192.0.2.1::inst3::INSTR",
         {kNoModuleAtSlot, "ZeltoSwitch: The specified module does not exist at the specified slot."}},
    };
    for (const auto& [resource, outcome] : cases) {
        SCOPED_TRACE(resource);
        EXPECT_EQ(open(resource, VI_FALSE), outcome.first);
        EXPECT_EQ(lastError(VI_NULL),
                  std::make_pair(outcome.first, outcome.second + "\r\n192.0.2.1: no route to host"));
    }
}

// The README's and the install's sample cards are plain: a session on them lists every channel with
// a slot of the session, none twice, as many as the channel count; while simulating, no relay.
TEST_F(StationOpenEmulatorTest, TheSampleCardsListEveryChannelOnceWithASlotOfTheSession) {
    setenv("ZeltoLibs", ZELTO_SAMPLE_CARDS_DIR, 1);
    ASSERT_EQ(open("TCPIP0::192.0.2.1::INSTR", VI_FALSE, "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix)"),
              VI_SUCCESS)
        << lastError(VI_NULL).second;
    char text[4096] = "";
    ASSERT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", ZELTOSWITCH_ATTR_LIST_OF_CHANNELS, sizeof text, text),
              VI_SUCCESS);
    const std::vector<std::string> channels = split(text);
    ViInt32 count = 0;
    ASSERT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", IVI_ATTR_CHANNEL_COUNT, &count), VI_SUCCESS);
    EXPECT_EQ(channels.size(), static_cast<std::size_t>(count)) << text;
    std::set<std::string> seen;
    for (const std::string& channel : channels) {
        const std::string slot = channel.substr(0, channel.find('!'));
        EXPECT_TRUE(slot == "1" || slot == "2") << channel << " in " << text;
        EXPECT_TRUE(seen.insert(channel).second) << channel << " twice in " << text;
    }
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", ZELTOSWITCH_ATTR_LIST_OF_RELAYS, sizeof text, text),
              VI_SUCCESS);
    EXPECT_STREQ(text, "");
    close();
}

} // namespace
