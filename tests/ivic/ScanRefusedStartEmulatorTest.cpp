// A start that InitiateScan refuses leaves the driver and the card agreeing: a path made before the
// scan, which the card still holds, stays a path, also when an external connection made since has
// turned its end into a configuration channel that no new path may end on, or source marks set since
// make both its ends sources. On the 2 x 3 matrix (relay Kij joins row Ri to column Cj, on coil bits
// 0 to 5), simulated, over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ZeltoSwitch.h"
#include "ivic/SessionCardsFixture.h"

namespace {

constexpr ViStatus kConfigurationChannelEnd = static_cast<ViStatus>(0xBFFA2009);
constexpr ViStatus kPathExists = static_cast<ViStatus>(0xBFFA200C);
constexpr ViStatus kCardRefused = 0; // any failure the card's refusal gives on its form
constexpr std::uint32_t kK13 = 1u << 2;
constexpr std::uint32_t kTarloBlock = 0x7FFF0012, kTarloStart = 0x7FFF001E;
constexpr std::int32_t kCardStatus = static_cast<std::int32_t>(0x80018018);

using sessioncards::Form;
using sessioncards::lastError;

// Who refuses the start.
enum class Refusal { Compiler, CardList, CardStart };
// What changed since R1->C3 was made: C3 wired to C2 outside the card, or R1 and C3 marked sources.
enum class Since { ExternalConnection, SourceMarks };

struct RefusedStart {
    const char* name;
    ViInt32 mode;
    // Entries of the list, with "R2->C2" reaching the column that the external connection made a
    // configuration channel.
    const char* entries;
    Refusal by;
    ViStatus code;
    Since since = Since::ExternalConnection;
};

constexpr ViInt32 kBreakBeforeMake = ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE;
constexpr ViInt32 kBreakAfterMake = ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE;

const RefusedStart kRefusals[] = {
    {"BreakBeforeMakeEntryOnAConfigurationChannel", kBreakBeforeMake, "R1->C1;R2->C2", Refusal::Compiler,
     kConfigurationChannelEnd},
    {"BreakAfterMakeEntryOnAConfigurationChannel", kBreakAfterMake, "R1->C1;R2->C2", Refusal::Compiler,
     kConfigurationChannelEnd},
    {"BreakBeforeMakePathTwice", kBreakBeforeMake, "R1->C1;R2->C1&R2->C1", Refusal::Compiler, kPathExists},
    {"BreakAfterMakePathTwice", kBreakAfterMake, "R1->C1;R2->C1&R2->C1", Refusal::Compiler, kPathExists},
    {"BreakBeforeMakeListRefusedByTheCard", kBreakBeforeMake, "R1->C1;R2->C1", Refusal::CardList,
     kCardRefused},
    {"BreakAfterMakeStartRefusedByTheCard", kBreakAfterMake, "R1->C1;R2->C1", Refusal::CardStart,
     kCardRefused},
    {"BreakBeforeMakeEndsMarkedSources", kBreakBeforeMake, "R1->C1;R2->C1&R2->C1", Refusal::Compiler,
     kPathExists, Since::SourceMarks},
};

class ScanRefusedStartEmulatorTest : public sessioncards::SessionCardsFixture {
protected:
    // The entries with every channel named with its slot.
    std::string list(const std::string& entries) const {
        return std::regex_replace(entries, std::regex("[RC][0-9]"), name("$&"));
    }
    // The card refuses its list (Tarlo: the block; HTTP: the stream) or its start.
    void refuse(Refusal by) {
        if (host) {
            scan().setStatus(by == Refusal::CardList ? kTarloBlock : kTarloStart, kCardStatus);
            return;
        }
        emulator::HttpScript refused;
        refused.status = 500;
        http->script("/card/" + emulator::objectCardName(101) + "/switch/scan/" +
                         (by == Refusal::CardList ? "scanlist_data" : "initiate"),
                     refused);
    }
    ViStatus getPath(const char* a, const char* b) {
        char text[256] = "";
        return ZeltoSwitch_GetPath(vi, name(a).c_str(), name(b).c_str(), sizeof text, text);
    }
};

// R1->C3 made, then C3 wired to C2 outside the card (or both ends marked sources), then a break-mode
// list refused at InitiateScan by the driver or by the card: no card played anything, so K13 is still
// closed, GetPath answers the path and DisconnectAll opens it.
TEST_P(ScanRefusedStartEmulatorTest, APathTheCardStillHoldsStaysAPath) {
    for (const RefusedStart& c : kRefusals) {
        if (c.by != Refusal::Compiler && GetParam().simulated) continue; // no card to refuse
        SCOPED_TRACE(c.name);
        serve("matrix.dcf");
        if (HasFatalFailure()) return;
        ASSERT_EQ(ZeltoSwitch_Connect(vi, name("R1").c_str(), name("C3").c_str()), VI_SUCCESS)
            << lastError(vi);
        if (c.since == Since::ExternalConnection) {
            ASSERT_EQ(ZeltoSwitch_ExternalConnection(vi, name("C3").c_str(), name("C2").c_str()), VI_SUCCESS)
                << lastError(vi);
        }
        for (const char* end : {"R1", "C3"}) {
            if (c.since != Since::SourceMarks) break;
            ASSERT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, name(end).c_str(),
                                                        IVISWTCH_ATTR_IS_SOURCE_CHANNEL, VI_TRUE),
                      VI_SUCCESS)
                << lastError(vi);
        }
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list(c.entries).c_str(), c.mode), VI_SUCCESS)
            << lastError(vi);
        if (c.by != Refusal::Compiler) refuse(c.by);
        const ViStatus started = ZeltoSwitch_InitiateScan(vi);
        if (c.code != kCardRefused)
            EXPECT_EQ(started, c.code) << lastError(vi);
        else
            EXPECT_LT(started, 0);
        ASSERT_EQ(closed(), kK13) << "the card played nothing";
        EXPECT_EQ(getPath("R1", "C3"), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(closed(), 0u) << "DisconnectAll opens the path on the card";
        EXPECT_EQ(getPath("R1", "C3"), static_cast<ViStatus>(0xBFFA2008));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanRefusedStartEmulatorTest,
                         ::testing::Values(Form{"Simulated", false, "", true},
                                           Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.117.2"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
