// The instrument-specific capability on simulated sessions: the name lists, the guards of every
// operation, relays, exclude lists and external connections shaping routing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/parts/ImpSwitchParallelIOs.h"
#include "switch/path/PathSessionSupport.h"

namespace {

// Runs the instrument-specific operations of the driver against simulated cards and compares
// status codes, error texts and the coil words the driver commands. A test opens a named test
// card, fetches the interface through specific() and passes calls expected to fail through call(),
// which hands back a code and a text. Parameterized suites cover the name lists, the mode checks
// and the exclude list arguments. The longer tests walk one session through steps that build on
// the relays, lists or flags left by earlier ones, so the order of their statements matters.
constexpr std::int32_t kNotConnected = errorCode(0x8004701D);
constexpr std::int32_t kWrongMode = errorCode(0x80044420);
constexpr std::int32_t kInvalidValue = errorCode(0x80047010);
constexpr std::int32_t kUnknownChannel = errorCode(0x80047020);
constexpr std::int32_t kUnknownRelay = errorCode(0x80044417);
constexpr std::int32_t kCannotQuery = errorCode(0x8004441C);
constexpr std::int32_t kConfigurationChannel = errorCode(0x80042009);
constexpr const char* kRelayMode = ", IndividualRelayMode=True";

// GoogleTest builds a new fixture object for each test, so no session, exclude list or
// verification flag carries over between tests. A test that has not called open() works on a
// driver without a connection.
class InstrumentSpecificTest : public ::testing::Test {
protected:
    // ASSERT_EQ needs a function returning void and leaves only this helper when it fails, so the
    // calling test still runs on.
    void open(const std::string& card, const std::string& setup = {}) {
        const Outcome opened = session.openSimulated(card, setup);
        ASSERT_EQ(opened.code, 0) << opened.text;
    }
    LibSwitchInstrumentSpecific& specific() { return *session.lib->InstrumentSpecific; }
    // The status is checked with EXPECT_EQ because the ASSERT macros cannot stand in a function
    // that returns a value.
    std::string text(const PropertyBinding<LibSwitchInstrumentSpecific, std::string>& binding) {
        std::string value;
        EXPECT_EQ(binding.get(value), 0);
        return value;
    }
    // The callable returns void, so the status an operation returns is dropped here; a non-zero
    // code in the Outcome stands for a refusal raised out of the call.
    Outcome call(const std::function<void()>& f) { return outcomeOf(f); }

    pathtest::PathSession session;
};

// One row per test card: the exact lists expected, except for firstChannels, which is only the
// start of the channel list.
struct ListCase {
    const char* card;
    const char* relays;
    const char* ports;
    const char* attenuators;
    const char* firstChannels;
};

class NameListTest : public InstrumentSpecificTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(NameListTest, EveryNameCarriesItsSlotAndOnlyUnclassedRelaysAreListed) {
    open(GetParam().card);
    LibSwitchInstrumentSpecific& s = specific();
    EXPECT_EQ(text(s.ListOfRelays), GetParam().relays);
    EXPECT_EQ(text(s.ListOfParallelIOs), GetParam().ports);
    EXPECT_EQ(text(s.ListOfAttenuators), GetParam().attenuators);
    // With start position 0, rfind can match only at the very beginning, so a result of 0 means
    // that the list starts with the expected names; what follows them is left open.
    EXPECT_EQ(text(s.ListOfChannels).rfind(GetParam().firstChannels, 0), 0u) << text(s.ListOfChannels);
    EXPECT_TRUE(s.ListOfRelays.readOnly());
    EXPECT_FALSE(s.VerifyRelayState.readOnly());
}

// An empty expectation means that the property answers with an empty text and status 0 when the
// card has no such parts, and does not refuse.
INSTANTIATE_TEST_SUITE_P(Cards, NameListTest,
                         ::testing::Values(ListCase{"mux", "2!K1,2!K2,2!K3,2!K4", "", "", "2!CH1H,2!CH1L,"},
                                           // KI is internal; K2 is latching and KM has two coils
                                           ListCase{"attenpio", "2!K1,2!K3,2!KATT", "2!P0,2!P1", "2!ATT1",
                                                    "2!AH,2!AL,2!ATTIN,"}));

TEST_F(InstrumentSpecificTest, EveryOperationNeedsAConnection) {
    LibSwitchInstrumentSpecific& s = specific();
    // SetOdometers is called through the implementation class. The static_cast makes no run-time
    // check, so the object behind the interface must really be of this type.
    auto& imp = static_cast<ImpSwitchInstrumentSpecific&>(s);
    std::string t;
    bool b = false;
    std::vector<std::int32_t> v;
    // An operation that needs a connection belongs in this list; each entry is then tried both
    // before the first open and after a close.
    const std::vector<std::function<void()>> calls = {
        [&] { s.CloseRelays("K1"); },
        [&] { s.OpenRelays("K1"); },
        [&] { s.GetRelayState("K1"); },
        [&] { s.GetRelayStates("K1", v); },
        [&] { s.GetOdometers("K1", v); },
        [&] { imp.SetOdometers("K1", {1}); },
        [&] { s.AddRelayLevelExcludeList("K1", "a"); },
        [&] { s.RemoveRelayLevelExcludeList("a"); },
        [&] { s.LoadState(1); },
        [&] { s.OpenLogFile(::testing::TempDir() + "never_created.log", "w"); },
        [&] { s.CloseLogFile(); },
        [&] { s.AddPathLevelExcludeList("CH1", "a"); },
        [&] { s.RemovePathLevelExcludeList("a"); },
        [&] { s.ExternalConnection("CH1", "CH2"); },
        [&] { s.get_ListOfAttenuators(t); },
        [&] { s.get_ListOfChannels(t); },
        [&] { s.get_ListOfParallelIOs(t); },
        [&] { s.get_ListOfRelays(t); },
        [&] { s.get_SerialNumber(t); },
        [&] { s.get_InstrumentHardwareRevision(t); },
        [&] { s.get_VerifyRelayState(b); },
        [&] { s.put_VerifyRelayState(false); },
    };
    // Round 0 meets a driver that was never opened, round 1 one that was opened and closed again,
    // so Close has to bring the guard back.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Outcome o = call(calls[i]);
            EXPECT_EQ(o.code, kNotConnected) << "call " << i << " round " << round;
            EXPECT_EQ(o.text, "A connection to the instrument has not been established.");
        }
        open("mux");
        ASSERT_EQ(session.lib->Close(), 0);
    }
    // The refused OpenLogFile call must not have touched the disk, so the connection check has to
    // come before the file is created. A file of that name already lying in the temporary
    // directory would fail this check as well.
    EXPECT_FALSE(std::ifstream(::testing::TempDir() + "never_created.log").good());
}

TEST_F(InstrumentSpecificTest, VerificationFlagOutlivesTheSession) {
    open("mux");
    // Starts as the opposite of the expected value, so the check below also shows that the getter
    // wrote to it.
    bool verify = true;
    ASSERT_EQ(specific().VerifyRelayState.get(verify), 0);
    EXPECT_FALSE(verify) << "off in a new driver object";
    ASSERT_EQ(specific().VerifyRelayState.set(true), 0);
    // The flag belongs to the driver object and not to the connection: it is set in this session
    // and read after a close and a new open of the same object.
    ASSERT_EQ(session.lib->Close(), 0);
    open("mux");
    specific().get_VerifyRelayState(verify);
    EXPECT_TRUE(verify);
    // Without a verification port switching off only clears the flag.
    EXPECT_EQ(specific().put_VerifyRelayState(false), 0);
    specific().get_VerifyRelayState(verify);
    EXPECT_FALSE(verify);
}

// One call together with the mode it is made in; a code of 0 means that the operation must work in
// that mode.
struct ModeCase {
    const char* name;
    bool relayMode;
    std::function<void(LibSwitchInstrumentSpecific&)> call;
    std::int32_t code;
    const char* text; // checked when given
};

class ModeGuardTest : public InstrumentSpecificTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeGuardTest, OnlyMovingRelaysAndPathLevelListsDependOnTheMode) {
    // Without the setup string the card opens in path mode, where relays cannot be moved one by
    // one.
    open("mux", GetParam().relayMode ? kRelayMode : "");
    const Outcome o = call([&] { GetParam().call(specific()); });
    EXPECT_EQ(o.code, GetParam().code) << o.text;
    if (GetParam().text) {
        EXPECT_EQ(o.text, GetParam().text);
    }
}

// Receives the output of the table's lambdas. They capture nothing, which works because this
// variable is at namespace scope; its contents are not checked.
std::vector<std::int32_t> sink;

// Several rows also fix the order of checks. CloseRelays("NOPE") gives the mode error outside
// relay mode and the unknown relay error only inside it, so the mode is tested before the name.
// AddRelayLevelExcludeList gives the mode error even for empty arguments, and inside the mode it
// is refused as unsupported although K1 and K2 exist. Reading states or odometers works in path
// mode, and ExternalConnection works in relay mode. The last argument makes the row's name the
// test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeGuardTest,
    ::testing::Values(
        ModeCase{"CloseBeforeNameCheck", false, [](auto& s) { s.CloseRelays("NOPE"); }, kWrongMode,
                 "Interface not available in this mode."},
        ModeCase{"CloseUnknown", true, [](auto& s) { s.CloseRelays("NOPE"); }, kUnknownRelay,
                 "Unknown relay name."},
        ModeCase{"LoadStateOutsideMode", false, [](auto& s) { s.LoadState(1); }, kWrongMode, nullptr},
        ModeCase{"StatesInPathMode", false, [](auto& s) { s.GetRelayStates("K1", sink); }, 0, nullptr},
        ModeCase{"OdometersInPathMode", false, [](auto& s) { s.GetOdometers("K1", sink); }, 0, nullptr},
        ModeCase{"RelayListOutsideMode", false, [](auto& s) { s.AddRelayLevelExcludeList("", ""); },
                 kWrongMode, nullptr},
        ModeCase{"RelayListNeverOffered", true, [](auto& s) { s.AddRelayLevelExcludeList("K1,K2", "x"); },
                 errorCode(0x80047011),
                 "Does not support this class-compliant feature: method AddRelayLevelExcludeList."},
        ModeCase{"RemoveRelayListNeverOffered", true, [](auto& s) { s.RemoveRelayLevelExcludeList("x"); },
                 errorCode(0x80047011),
                 "Does not support this class-compliant feature: method RemoveRelayLevelExcludeList."},
        ModeCase{"PathListInRelayMode", true, [](auto& s) { s.AddPathLevelExcludeList("CH1,CH2", "x"); },
                 kWrongMode, nullptr},
        ModeCase{"RemovePathListInRelayMode", true, [](auto& s) { s.RemovePathLevelExcludeList("x"); },
                 kWrongMode, nullptr},
        ModeCase{"ExternalInRelayMode", true, [](auto& s) { s.ExternalConnection("CH1", "CH2"); }, 0,
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstrumentSpecificTest, SimulatedRelaysReportWhatWasCommanded) {
    open("mux", kRelayMode);
    LibSwitchInstrumentSpecific& s = specific();
    // K1 is bit 0 and K3 bit 2, so the word becomes 0x1 | 0x4 = 0x5 here and 0x4 once K1 is opened
    // below. On a single card a relay can be named with or without its slot.
    ASSERT_EQ(s.CloseRelays("K1,2!K3"), 0);
    // 603 is the code for a closed relay and 602 the code for an open one.
    EXPECT_EQ(s.GetRelayState("K1"), 603);
    // Five old values against three names: a result that was appended, or written over the front
    // only, would keep some of the sevens.
    std::vector<std::int32_t> states{7, 7, 7, 7, 7};
    ASSERT_EQ(s.GetRelayStates("K1,K1,K2", states), 0);
    EXPECT_EQ(states, (std::vector<std::int32_t>{603, 603, 602})) << "one value per name, the old ones gone";
    ASSERT_EQ(s.OpenRelays("99!K1"), 0) << "one card: any slot names it";
    EXPECT_EQ(s.GetRelayState("K1"), 602);
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x4}));

    std::vector<std::int32_t> counts;
    // K1 has been closed and opened by now, yet its count is 0, as a simulated session does not
    // count relay operations.
    ASSERT_EQ(s.GetOdometers("K1,K4", counts), 0);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 0}));

    // GetRelayState takes exactly one relay. The second row shows that names are resolved before
    // they are counted: it holds two names, yet the unknown one decides the error. In the third
    // row the unknown name is the empty one before the comma.
    const struct {
        const char* name;
        std::int32_t code;
    } refused[] = {{"K1,K2", kCannotQuery}, {"K1,NOPE", kUnknownRelay}, {",K1", kUnknownRelay}};
    for (const auto& r : refused)
        EXPECT_EQ(call([&] { s.GetRelayState(r.name); }).code, r.code) << r.name;
}

TEST_F(InstrumentSpecificTest, EmptyListAndOneFinalCommaAddNoRelay) {
    open("mux", kRelayMode);
    LibSwitchInstrumentSpecific& s = specific();
    // K2 stays closed through the whole test, so an empty list wrongly taken to mean all relays
    // would change the words compared below.
    ASSERT_EQ(s.CloseRelays("K2"), 0);
    const std::vector<std::uint32_t> closed = session.commandedWords();

    std::vector<std::int32_t> values{7, 7};
    ASSERT_EQ(s.GetRelayStates("", values), 0);
    EXPECT_TRUE(values.empty()) << "no states, the old values gone";
    ASSERT_EQ(s.GetRelayStates("K2,", values), 0);
    EXPECT_EQ(values, (std::vector<std::int32_t>{603}));
    // The final comma must not count as a second name, or the rule of exactly one relay would
    // refuse this call.
    EXPECT_EQ(s.GetRelayState("K2,"), 603);
    values = {7};
    ASSERT_EQ(s.GetOdometers("", values), 0);
    EXPECT_TRUE(values.empty());
    ASSERT_EQ(s.GetOdometers("K1,K2,", values), 0);
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 0}));
    ASSERT_EQ(s.CloseRelays(""), 0);
    ASSERT_EQ(s.OpenRelays(""), 0);
    // K1 is open already, so opening it leaves the commanded words as they were.
    ASSERT_EQ(s.OpenRelays("K1,"), 0);
    EXPECT_EQ(session.commandedWords(), closed) << "nothing changed";

    // An empty list resolves to no relay, so it fails the rule of exactly one relay and not the
    // name lookup.
    const Outcome none = call([&] { s.GetRelayState(""); });
    EXPECT_EQ(none.code, kCannotQuery);
    EXPECT_EQ(none.text, "Cannot query relay state.");
    // Only one comma is dropped, and only as the last character. "K2,," still ends in an empty
    // name after that, and in "K2, " the blank follows the comma, which leaves a blank name.
    for (const char* refused : {",", ",K2", "K1,,K2", "K2,,", "K2, "}) {
        const Outcome o = call([&] { s.GetRelayStates(refused, values); });
        EXPECT_EQ(o.code, kUnknownRelay) << refused;
        EXPECT_EQ(o.text, "Unknown relay name.") << refused;
        EXPECT_EQ(call([&] { s.CloseRelays(refused); }).code, kUnknownRelay) << refused;
    }
    // A refused list must have no partial effect: K1 in "K1,,K2" is a valid, open relay, and
    // closing it before the empty name was found would show up here.
    EXPECT_EQ(session.commandedWords(), closed);
}

// The arguments of one AddPathLevelExcludeList call and the status it must give. Each row runs on
// a newly opened card, so the name L is not yet in use.
struct ExcludeCase {
    const char* list;
    const char* name;
    std::int32_t code;
    const char* text; // checked when given
};

class ExcludeListArgumentTest : public InstrumentSpecificTest,
                                public ::testing::WithParamInterface<ExcludeCase> {};

TEST_P(ExcludeListArgumentTest, NameFirstThenChannels) {
    open("mux");
    const Outcome o = call([&] { specific().AddPathLevelExcludeList(GetParam().list, GetParam().name); });
    EXPECT_EQ(o.code, GetParam().code) << o.text;
    if (GetParam().text) {
        EXPECT_EQ(o.text, GetParam().text);
    }
}

// The rows fix the order of checks: an empty name is refused first, even beside an unknown
// channel, then an empty list, then the channels. ",CH1" is not an empty list but one with an
// empty first name, hence the unknown channel error in place of the invalid value error. One final
// comma, blanks around names and a channel given twice are accepted.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExcludeListArgumentTest,
    ::testing::Values(
        ExcludeCase{"", "", kInvalidValue,
                    "Invalid value () for method ImpSwitchInstrumentSpecific::AddPathLevelExcludeList, "
                    "parameter name."},
        ExcludeCase{"NOPE", "", kInvalidValue, nullptr},
        ExcludeCase{
            "", "L", kInvalidValue,
            "Invalid value () for method ImpSwitchInstrumentSpecific::AddPathLevelExcludeList, parameter "
            "excludeList."},
        ExcludeCase{",CH1", "L", kUnknownChannel, "Unknown channel name."},
        ExcludeCase{"CH1,,CH2", "L", kUnknownChannel, nullptr}, ExcludeCase{"CH1,CH2,", "L", 0, nullptr},
        ExcludeCase{" CH1 , 2!CH2 ", "L", 0, nullptr}, ExcludeCase{"CH1,CH1", "L", 0, nullptr}));

TEST_F(InstrumentSpecificTest, ExcludeListsShapeRoutingUntilRemovedOrReset) {
    open("mux");
    LibSwitchInstrumentSpecific& s = specific();
    LibSwitchPath& path = session.path();
    // A list forbids a route between two of its members, not the use of a single one: COM to CH1
    // is refused below, while COM to CH3 works although COM is listed.
    ASSERT_EQ(s.AddPathLevelExcludeList("COM,CH1", "L"), 0);
    // A second list under a name in use is refused; it neither replaces the first list nor adds to
    // it.
    EXPECT_EQ(call([&] { s.AddPathLevelExcludeList("CH2", "L"); }).code, errorCode(0x8004440D));
    EXPECT_EQ(call([&] { s.AddPathLevelExcludeList("NOPE", "L"); }).code, kUnknownChannel)
        << "list read first";
    EXPECT_EQ(s.AddPathLevelExcludeList("COM,CH2", "l"), 0) << "names are case-sensitive";

    EXPECT_EQ(call([&] { path.Connect("COM", "CH1"); }).code, errorCode(0x8004440E));
    // CanConnect reports the exclusion as a result value, where Connect refuses with an error.
    EXPECT_EQ(path.CanConnect("COM", "CH1"), 102);
    EXPECT_EQ(call([&] { path.Connect("COM", "CH3"); }).code, 0);
    // CH3 is reached through K3, bit 2, hence 0x4; the refused connection to CH1 has left no bit
    // behind.
    EXPECT_EQ(session.commandedWords(), (std::vector<std::uint32_t>{0x4}));

    EXPECT_EQ(call([&] { s.RemovePathLevelExcludeList(""); }).code, errorCode(0x8004440C));
    // Only L goes. The list l with COM and CH2 stays in force until the reset, which is why the
    // last connection of this test goes to CH2.
    ASSERT_EQ(s.RemovePathLevelExcludeList("L"), 0);
    EXPECT_EQ(call([&] { path.Connect("COM", "CH1"); }).code, 0);
    ASSERT_EQ(path.DisconnectAll(), 0);

    ASSERT_EQ(session.lib->Utility->Reset(), 0);
    EXPECT_EQ(call([&] { path.Connect("COM", "CH2"); }).code, 0) << "the reset forgot list l";
}

TEST_F(InstrumentSpecificTest, ExternalConnectionJoinsTwoChannelsForRoutes) {
    // Two matrix cards whose second rows are wired together outside the cards.
    const Outcome opened =
        session.open("TCPIP0::127.0.0.1::INSTR", "Simulate=true, DriverSetup=Slots=(2=matrix,3=matrix)");
    ASSERT_EQ(opened.code, 0) << opened.text;
    LibSwitchInstrumentSpecific& s = specific();
    LibSwitchPath& path = session.path();
    // Unknown channels are found before the two names are compared, since NOPE given twice is
    // reported as unknown and not as the same channel. Blanks are trimmed for the comparison, so
    // both spellings of 2!R1 are one channel. Each argument is a single name, so a comma list is
    // unknown, and so is R1 without its slot while two cards are open.
    const struct {
        const char* first;
        const char* second;
        std::int32_t code;
    } refused[] = {{"2!R1", " 2!R1 ", errorCode(0x80042015)},
                   {"NOPE", "NOPE", errorCode(0x80044406)},
                   {"2!R1,3!R1", "2!C1", errorCode(0x80044406)},
                   {"R1", "3!R1", errorCode(0x80044406)},
                   {"2!R1", "NOPE", errorCode(0x80044407)}};
    for (const auto& r : refused) {
        const Outcome refusal = call([&] { s.ExternalConnection(r.first, r.second); });
        EXPECT_EQ(refusal.code, r.code) << r.first << " " << r.second;
        // An unknown name is given after the text, as the caller wrote it.
        const std::string one = "Unknown channel specified for channel one. (Channel: '";
        const std::string two = "Unknown channel specified for channel two. (Channel: '";
        if (r.code == errorCode(0x80044406)) {
            EXPECT_EQ(refusal.text, one + r.first + "')");
        }
        if (r.code == errorCode(0x80044407)) {
            EXPECT_EQ(refusal.text, two + r.second + "')");
        }
    }

    ASSERT_EQ(s.ExternalConnection("2!R2", "3!R2"), 0);
    // Joining turns both rows into configuration channels. Such a channel can neither be joined
    // again, whether in reverse order or with a third channel, nor be an end of a route.
    EXPECT_EQ(call([&] { s.ExternalConnection("3!R2", "2!R2"); }).code, kConfigurationChannel);
    EXPECT_EQ(call([&] { s.ExternalConnection("2!R2", "2!R1"); }).code, kConfigurationChannel);
    EXPECT_EQ(call([&] { path.Connect("2!R2", "2!C1"); }).code, kConfigurationChannel);

    ASSERT_EQ(path.Connect("2!C2", "3!C3"), 0) << "through both rows and the outside wire";
    // The middle hop is the outside wire; the hops on either side of it are crosspoints on the two
    // cards.
    EXPECT_EQ(path.GetPath("2!C2", "3!C3"), "2!C2->2!R2,2!R2->3!R2,3!R2->3!C3");
    const auto& images = session.model().images.commanded;
    ASSERT_EQ(images.size(), 2u);
    // Each image holds one closed coil, bit 4 in one and bit 5 in the other, so the hop over the
    // wire moves no relay.
    EXPECT_EQ(images[0].words, (std::vector<std::uint32_t>{0x10}));
    EXPECT_EQ(images[1].words, (std::vector<std::uint32_t>{0x20}));

    ASSERT_EQ(path.DisconnectAll(), 0);
    ASSERT_EQ(session.lib->Utility->Reset(), 0);
    EXPECT_EQ(call([&] { path.Connect("2!R2", "2!C1"); }).code, 0) << "a row again after the reset";
}

// Both properties answer with a fixed text and status 0, so reading them in simulation is not an
// error.
TEST_F(InstrumentSpecificTest, SimulatedCardsHaveNoSerialOrRevision) {
    open("mux");
    EXPECT_EQ(text(specific().SerialNumber), "Not available while simulating");
    EXPECT_EQ(text(specific().InstrumentHardwareRevision), "Not available while simulating");
}

TEST_F(InstrumentSpecificTest, SimulatedSoftPortAnswersFromTheCommandedCoils) {
    open("attenpio");
    ImpSwitch& driver = session.driver();
    ImpSwitchParallelIO& p0 = *driver.parallelIOCollection->items.at(0); // coils 8 and 9
    // Value 3 sets bits 0 and 1, which land on coils 8 and 9: 0x100 | 0x200 = 0x300. The mask in
    // the check leaves the card's other coils out.
    ASSERT_EQ(p0.put_Data(3), 0);
    EXPECT_EQ(session.commandedWords().at(0) & 0x300u, 0x300u);
    std::int32_t value = 0;
    ASSERT_EQ(p0.get_Data(value), 0);
    EXPECT_EQ(value, 3);

    // One 32-bit value cannot drive a port of 32 coils or more.
    std::vector<std::int32_t> wide;
    // Coils 40 to 71 are exactly 32, the smallest width that is refused.
    for (std::int32_t i = 0; i < 32; ++i)
        wide.push_back(40 + i);
    ImpSwitchParallelIO& w =
        pathtest::addPort(driver, ParallelIOEntry{"W", kParallelIOKindSoft, 0, wide, -1});
    const std::vector<std::uint32_t> before = session.commandedWords();
    // Even 0 is refused, so the refusal depends on the width of the port and not on the value.
    for (std::int32_t v : {0, -1, 1})
        EXPECT_EQ(outcomeOf([&] { w.put_Data(v); }).code, kInvalidValue) << v;
    EXPECT_EQ(session.commandedWords(), before);
}

TEST_F(InstrumentSpecificTest, LogFileOpensAndClosesWhileTheSessionRuns) {
    open("mux");
    LibSwitchInstrumentSpecific& s = specific();
    const std::string path = ::testing::TempDir() + "instrument_specific_log.txt";
    ASSERT_EQ(s.OpenLogFile(path, "w"), 0);
    // A second open is refused while a log is open, even for the same file in append mode. The log
    // in use stays open, as the error is written into it.
    const Outcome again = outcomeOf([&] { s.OpenLogFile(path, "a"); });
    EXPECT_EQ(again.code, errorCode(0x80044052));
    ASSERT_EQ(s.CloseLogFile(), 0);
    EXPECT_EQ(s.CloseLogFile(), 0) << "closing a closed log is no error";
    const auto first = linesOf(path);
    // One line stands before the refusal's error at index 1, and the first CloseLogFile follows at
    // index 2. The second close finds no open log and adds no line.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[1].find("Error:  Log file already open."), std::string::npos) << first[1];
    EXPECT_NE(first[2].find("ImpSwitchInstrumentSpecific::CloseLogFile"), std::string::npos);

    ASSERT_EQ(s.OpenLogFile(path, "a"), 0);
    ASSERT_EQ(s.CloseLogFile(), 0);
    // An open and close pair writes two lines, so appending gives 3 + 2 = 5, and the truncating
    // open below leaves just its own 2.
    EXPECT_EQ(linesOf(path).size(), 5u) << "appended";
    ASSERT_EQ(s.OpenLogFile(path, "w"), 0);
    ASSERT_EQ(s.CloseLogFile(), 0);
    EXPECT_EQ(linesOf(path).size(), 2u) << "truncated";
    std::remove(path.c_str());
}

} // namespace
