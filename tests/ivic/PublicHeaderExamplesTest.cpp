// The public header's name examples and array rules, tried on simulated cards: every quoted example
// in the comments that explain names has a row here, every row a quote there, so the comments
// cannot go stale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"

namespace {

// Attribute calls answer an unknown name with this code, whether it stands alone or last in a
// list: "1!CH1,1!CH9" fails as a whole although 1!CH1 exists.
constexpr ViStatus kUnknownName = static_cast<ViStatus>(0xBFFA0067);
constexpr ViStatus kBadlyFormed = ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR;
// Connect tells which end it could not find: this code when the first name is unknown, the next
// one when the second is.
constexpr ViStatus kUnknownChannelOne = static_cast<ViStatus>(0xBFFA4406);
constexpr ViStatus kUnknownChannelTwo = static_cast<ViStatus>(0xBFFA4407);
constexpr ViStatus kUnknownRelay = static_cast<ViStatus>(0xBFFA4417);

// Returns the whole header as one string. If the file cannot be opened the string stays empty,
// which the caller must check, since every later search would then find nothing.
std::string publicHeader() {
    std::ifstream in(ZELTO_SOURCE_DIR "/include/ZeltoSwitch.h");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted texts of the comment that stands right before the declaration of a function.
std::set<std::string> quotedBefore(const std::string& header, const std::string& function) {
    // The return type and the opening parenthesis are part of the search, so neither a mention of
    // the function inside a comment nor a longer name with the same beginning is taken for the
    // declaration.
    const std::size_t declaration = header.find("ZELTOSWITCH_API ViStatus " + function + "(");
    if (declaration == std::string::npos) return {};
    const std::size_t end = header.rfind("*/", declaration);
    // Searching backwards from the comment's end gives the nearest opening, so earlier comments in
    // the header stay out.
    const std::size_t begin = header.rfind("/*", end);
    // Only spaces and newlines may stand between the comment and the declaration. Anything else
    // means the comment belongs to other code, and the empty result then fails the comparison with
    // the table's names.
    if (end == std::string::npos || begin == std::string::npos ||
        header.find_first_not_of(" \n", end + 2) != declaration)
        return {};
    static const std::regex quoted("\"([^\"]*)\"");
    // The regex iterators point into this string, so it must be a named object that outlives the
    // loop.
    const std::string comment = header.substr(begin, end - begin);
    // A set, because a comment may quote the same name several times and the order does not
    // matter.
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(comment.begin(), comment.end(), quoted); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1]);
    return found;
}

// Selects the call that run() makes with a name. The attenuator and parallel I/O probes go to the
// ports session, the others to the mux session.
enum class Probe {
    ChannelGet,
    ChannelSet,
    AttenuatorGet,
    AttenuatorSet,
    ParallelIOGet,
    ParallelIOSet,
    ConnectFromCom, // the name as the second end, "1!COM" the first
    ConnectToCh1,   // the name as the first end, "1!CH1" the second
    RelayStates,
};

struct NameCase {
    // Rows with null here are left out of the comparison with the header but are still run.
    const char* comment; // the function whose comment shows the name, or null for a rule it states
    const char* name;
    Probe probe;
    ViStatus status;
};

// One-card sessions: a multiplexer (channels, relays) and a card with attenuators and ports.
const NameCase kNameCases[] = {
    {"ZeltoSwitch_GetAttributeViInt32", "1!CH1", Probe::ChannelGet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "1!CH1", Probe::ChannelSet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "1!ch1", Probe::ChannelGet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "ATT1", Probe::AttenuatorGet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "ATT1", Probe::AttenuatorSet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "P0", Probe::ParallelIOGet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "P0", Probe::ParallelIOSet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "1!CH1,1!CH2", Probe::ChannelGet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "1!CH1,1!CH2", Probe::ChannelSet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "[1!CH1,1!CH2]", Probe::ChannelGet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "[1!CH1,1!CH2]", Probe::ChannelSet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "P0-P1", Probe::ParallelIOSet, VI_SUCCESS},
    {"ZeltoSwitch_GetAttributeViInt32", "P0-P1", Probe::ParallelIOGet, kBadlyFormed},
    {"ZeltoSwitch_GetAttributeViInt32", "1!CH1-1!CH3", Probe::ChannelSet, kBadlyFormed},
    {"ZeltoSwitch_GetAttributeViInt32", "1!CH1-1!CH3", Probe::ChannelGet, kBadlyFormed},
    {nullptr, "CH1", Probe::ChannelGet, kUnknownName},         // channel names never leave the slot out
    {nullptr, "CH1-CH3", Probe::ChannelSet, kUnknownName},     // so no range names a channel
    {nullptr, "1!CH1,1!CH9", Probe::ChannelGet, kUnknownName}, // every name must exist
    {"ZeltoSwitch_CanConnect", "COM", Probe::ConnectToCh1, VI_SUCCESS},
    {"ZeltoSwitch_CanConnect", "CH1", Probe::ConnectFromCom, VI_SUCCESS},
    {nullptr, "1!ch1", Probe::ConnectFromCom, kUnknownChannelTwo}, // letter case counts
    {nullptr, "com", Probe::ConnectToCh1, kUnknownChannelOne},
    {"ZeltoSwitch_CloseRelays", "1!K1", Probe::RelayStates, VI_SUCCESS},
    {"ZeltoSwitch_CloseRelays", "K1", Probe::RelayStates, VI_SUCCESS},
    {"ZeltoSwitch_CloseRelays", "1!K1,1!K2", Probe::RelayStates, VI_SUCCESS},
    {nullptr, "k1", Probe::RelayStates, kUnknownRelay},
    {nullptr, "K1-K2", Probe::RelayStates, kUnknownRelay},
};

// Opens both simulated cards anew for each test, so nothing a setter row or a connection leaves
// behind reaches another test.
class PublicHeaderExamples : public ::testing::Test {
protected:
    PublicHeaderExamples() { setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1); }
    // The body runs before the members are destroyed, so the sessions close while the module still
    // exists. A session that failed to open is still VI_NULL and is skipped.
    ~PublicHeaderExamples() override {
        for (ViSession vi : {mux, ports})
            if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    ViSession openCard(const char* model) {
        char resource[] = "sim";
        // For the model "mux" this gives "Simulate=true, DriverSetup=Slots=(1=mux)", which puts
        // the card in slot 1 and so makes "1!" the prefix of its names.
        const std::string options = std::string("Simulate=true, DriverSetup=Slots=(1=") + model + ")";
        ViSession vi = VI_NULL;
        // EXPECT rather than ASSERT, because ASSERT macros need a function that returns void. The
        // tests check the returned handle themselves.
        EXPECT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, options.c_str(), &vi),
                  VI_SUCCESS);
        return vi;
    }

    // Only the status is returned; values that the getters read are dropped.
    ViStatus run(Probe probe, const char* name) {
        ViBoolean flag = VI_FALSE;
        ViReal64 real = 0;
        ViInt32 number = 0;
        ViInt32 states[4] = {};
        switch (probe) {
        case Probe::ChannelGet:
            return ZeltoSwitch_GetAttributeViBoolean(mux, name, IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &flag);
        case Probe::ChannelSet:
            return ZeltoSwitch_SetAttributeViBoolean(mux, name, IVISWTCH_ATTR_IS_SOURCE_CHANNEL, VI_FALSE);
        case Probe::AttenuatorGet:
            return ZeltoSwitch_GetAttributeViReal64(ports, name, ZELTOSWITCH_ATTR_ATTENUATOR_SETTING, &real);
        case Probe::AttenuatorSet:
            return ZeltoSwitch_SetAttributeViReal64(ports, name, ZELTOSWITCH_ATTR_ATTENUATOR_SETTING, 0.0);
        case Probe::ParallelIOGet:
            return ZeltoSwitch_GetAttributeViInt32(ports, name, ZELTOSWITCH_ATTR_PARALLEL_IO_DATA, &number);
        case Probe::ParallelIOSet:
            return ZeltoSwitch_SetAttributeViInt32(ports, name, ZELTOSWITCH_ATTR_PARALLEL_IO_DATA, 0);
        case Probe::ConnectFromCom:
        case Probe::ConnectToCh1: {
            // Connects for real, also for the names quoted at CanConnect. The status is kept
            // first, then all paths are dropped, so that a row never meets a path left by the row
            // before.
            const ViStatus s = probe == Probe::ConnectFromCom ? ZeltoSwitch_Connect(mux, "1!COM", name)
                                                              : ZeltoSwitch_Connect(mux, name, "1!CH1");
            ZeltoSwitch_DisconnectAll(mux);
            return s;
        }
        case Probe::RelayStates:
            // Relay names from the comment on CloseRelays are tried by reading states, which needs
            // no relay to move. Four elements are enough, as no row names more than two relays.
            return ZeltoSwitch_GetRelayStates(mux, 0, name, 4, states, &number);
        }
        return ZELTOSWITCH_ERROR_GENERIC;
    }

    // Must stay declared before the sessions: members are initialized in this order, and
    // openCard() needs the module.
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession mux = openCard("mux");
    ViSession ports = openCard("attenpio");
};

TEST_F(PublicHeaderExamples, EveryQuotedNameHasACaseAndEveryCaseAQuote) {
    const std::string header = publicHeader();
    ASSERT_FALSE(header.empty());
    // Groups the names by function, so two rows for "1!CH1", one getting and one setting, need
    // just one quote. Comparing whole sets catches both a quote without a row and a row without a
    // quote.
    std::map<std::string, std::set<std::string>> cased;
    for (const NameCase& c : kNameCases)
        if (c.comment != nullptr) cased[c.comment].insert(c.name);
    for (const auto& [function, names] : cased)
        EXPECT_EQ(quotedBefore(header, function), names) << "the comment before " << function;
}

TEST_F(PublicHeaderExamples, EveryNameDoesWhatTheHeaderSays) {
    ASSERT_NE(mux, VI_NULL);
    ASSERT_NE(ports, VI_NULL);
    for (const NameCase& c : kNameCases)
        EXPECT_EQ(run(c.probe, c.name), c.status)
            << "\"" << c.name << "\" through probe " << static_cast<int>(c.probe);
}

// The header's array rules, on three relays.
struct ArrayCase {
    const char* rule;
    ViInt32 arraySize;
    bool array; // false: VI_NULL
    ViStatus status;
    // Checked on failure too: the VI_NULL row expects 0, not an unchanged variable.
    ViInt32 actual;
};

const ArrayCase kArrayCases[] = {
    {"room for all", 4, true, VI_SUCCESS, 3},
    {"a short array is cut: the actual size is the count copied", 2, true, VI_SUCCESS, 2},
    {"no room", 0, true, VI_SUCCESS, 0},
    {"a negative size means no room", -1, true, VI_SUCCESS, 0},
    {"a VI_NULL array fails after the call, with nothing copied", 4, false, ZELTOSWITCH_ERROR_GENERIC, 0},
};

TEST_F(PublicHeaderExamples, ArraysFollowTheHeadersRules) {
    ASSERT_NE(mux, VI_NULL);
    // Marks elements that were not written; it works as long as no relay state or odometer reads
    // 12345.
    constexpr ViInt32 kUntouched = 12345;
    using ArrayFunction = ViStatus (*)(ViSession, ViInt32, ViInt32*, ViInt32*);
    // The lambdas capture nothing, so they convert to plain function pointers and both functions
    // share one signature.
    const std::pair<const char*, ArrayFunction> functions[] = {
        {"ZeltoSwitch_GetRelayStates",
         [](ViSession vi, ViInt32 size, ViInt32* array, ViInt32* actual) {
             return ZeltoSwitch_GetRelayStates(vi, 0, "K1,K2,K3", size, array, actual);
         }},
        {"ZeltoSwitch_GetOdometers",
         [](ViSession vi, ViInt32 size, ViInt32* array, ViInt32* actual) {
             return ZeltoSwitch_GetOdometers(vi, "K1,K2,K3", size, array, actual);
         }},
    };
    for (const auto& [function, call] : functions) {
        for (const ArrayCase& c : kArrayCases) {
            SCOPED_TRACE(std::string(function) + ": " + c.rule);
            // Holds four elements whatever size is passed, so a write beyond a stated size of 2
            // lands in elements 2 or 3 and is noticed.
            std::vector<ViInt32> values(4, kUntouched);
            // No row expects -1, so a call that leaves the count unset fails.
            ViInt32 actual = -1;
            EXPECT_EQ(call(mux, c.arraySize, c.array ? values.data() : nullptr, &actual), c.status);
            EXPECT_EQ(actual, c.actual);
            // The lower limit of 0 keeps the index valid if the count is still -1.
            for (ViInt32 i = std::max(actual, 0); i < 4; ++i)
                EXPECT_EQ(values[i], kUntouched) << "element " << i << " is past the count copied";
            for (ViInt32 i = 0; i < actual; ++i)
                EXPECT_NE(values[i], kUntouched) << "element " << i;
        }
        ViInt32 values[4];
        // Unlike a VI_NULL array, a missing count pointer has its own error code.
        EXPECT_EQ(call(mux, 4, values, nullptr), ZELTOSWITCH_ERROR_NULL_POINTER) << function;
    }
}

} // namespace
