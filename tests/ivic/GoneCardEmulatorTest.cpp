// A card that is gone costs the others nothing but its name: with the first card's host stopped,
// the second card's relays read and route, and every failure that comes from the first card says
// which card it was; so does a card that refuses its coil words, and only to the call that changed
// them. Two cards of the 2 x 3 matrix (relay Kij joins row Ri to column Cj, on coil
// bits 0 to 5), each on a host of its own: over HTTP two servers, over Tarlo two hosts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "platform/OwnFiles.h"
#include "support/LastError.h"
#include "support/SoftwareScan.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using ivictest::lastError;

struct Form {
    const char* name;
    bool tarlo;
    const char* hosts[2]; // Tarlo hosts of the two cards
    const char* slots[2]; // the numbers the session gives the cards
};

void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

class GoneCardEmulatorTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        const std::string matrix = loadingtest::testDefinition("matrix.dcf");
        for (int i = 0; i < 2; ++i) {
            if (GetParam().tarlo) {
                tarloHosts[i] = std::make_unique<emulator::TarloEmulator>(GetParam().hosts[i]);
                tarloCards[i] = std::make_unique<emulator::TarloSessionCards>(*tarloHosts[i]);
                tarloCards[i]->add({3, matrix});
                ASSERT_TRUE(tarloHosts[i]->start());
                resource += std::string(i ? "|" : "") + "TCPIP0::" + GetParam().hosts[i] + "::INSTR";
            } else {
                servers[i] = std::make_unique<emulator::HttpEmulator>();
                objectCards[i] = std::make_unique<emulator::ObjectSessionCard>(
                    *servers[i], emulator::SessionCardSpec{101, matrix});
                resource += std::string(i ? "|" : "") + "TCPIP0::" + servers[i]->host() + "::INSTR";
            }
        }
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_TRUE, "", &vi), VI_SUCCESS)
            << resource << ": " << lastError(VI_NULL).second;
    }
    void TearDown() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    std::string name(int card, const std::string& what) const {
        return std::string(GetParam().slots[card]) + "!" + what;
    }
    std::string gone() const { return "ZeltoSwitch: Slot " + std::string(GetParam().slots[0]) + ": "; }
    emulator::CoilCard& coils(int card) {
        return GetParam().tarlo ? tarloCards[card]->coils(3) : objectCards[card]->coils();
    }
    std::uint32_t closed(int card) { return coils(card).words().at(0) & 0x3F; }
    void stopFirstHost() {
        if (GetParam().tarlo)
            tarloHosts[0]->stop();
        else
            servers[0]->stop();
    }
    // The call failed, and its text names the gone card.
    void expectNamesGoneCard(ViStatus status, const char* call) {
        EXPECT_LT(status, VI_SUCCESS) << call;
        const std::string text = lastError(vi).second;
        EXPECT_EQ(text.rfind(gone(), 0), 0u) << call << ": " << text;
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::unique_ptr<emulator::HttpEmulator> servers[2];
    std::unique_ptr<emulator::ObjectSessionCard> objectCards[2];
    std::unique_ptr<emulator::TarloEmulator> tarloHosts[2];
    std::unique_ptr<emulator::TarloSessionCards> tarloCards[2];
    std::string resource;
    ViSession vi = VI_NULL;
};

TEST_P(GoneCardEmulatorTest, TheOtherCardReadsAndRoutesAndEveryFailureNamesTheGoneCard) {
    stopFirstHost();

    // The healthy card: its relays read, a path on it is made and read back, the scan state reads.
    ViInt32 state = 0;
    EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, name(1, "K11").c_str(), &state), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_EQ(state, ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN);
    EXPECT_EQ(ZeltoSwitch_Connect(vi, name(1, "R1").c_str(), name(1, "C2").c_str()), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_EQ(closed(1), 1u << 1) << "K12 of the healthy card";
    EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, name(1, "K12").c_str(), &state), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_EQ(state, ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED);
    ViBoolean scanning = VI_TRUE;
    EXPECT_EQ(ZeltoSwitch_IsScanning(vi, &scanning), VI_SUCCESS) << lastError(vi).second;
    EXPECT_EQ(scanning, VI_FALSE);

    // The gone card: every call that needs it fails, naming it.
    expectNamesGoneCard(ZeltoSwitch_GetRelayState(vi, name(0, "K11").c_str(), &state), "GetRelayState");
    const std::string both = name(0, "K11") + "," + name(1, "K11");
    ViInt32 states[2] = {};
    ViInt32 count = 0;
    expectNamesGoneCard(ZeltoSwitch_GetRelayStates(vi, 0, both.c_str(), 2, states, &count), "GetRelayStates");
    expectNamesGoneCard(ZeltoSwitch_Connect(vi, name(0, "R1").c_str(), name(0, "C1").c_str()), "Connect");
    expectNamesGoneCard(ZeltoSwitch_DisconnectAll(vi), "DisconnectAll");
    EXPECT_EQ(closed(1), 0u) << "the healthy card opened by DisconnectAll";
    expectNamesGoneCard(ZeltoSwitch_reset(vi), "reset");
}

// While a scan the session started may still run, the session must hear from every card before it
// moves a relay: the path calls and IsScanning fail then, naming the gone card.
TEST_P(GoneCardEmulatorTest, WhileAScanMayRunThePathCallsNeedTheGoneCardToo) {
    const std::string list =
        name(1, "R1") + "->" + name(1, "C1") + ";" + name(1, "R2") + "->" + name(1, "C2");
    ASSERT_NO_FATAL_FAILURE(scantest::startSoftwareScan(vi, list));
    stopFirstHost();
    ViBoolean scanning = VI_FALSE;
    expectNamesGoneCard(ZeltoSwitch_IsScanning(vi, &scanning), "IsScanning");
    expectNamesGoneCard(ZeltoSwitch_Connect(vi, name(1, "R1").c_str(), name(1, "C3").c_str()), "Connect");
    // The healthy card's relays still read.
    ViInt32 state = 0;
    EXPECT_EQ(ZeltoSwitch_GetRelayState(vi, name(1, "K13").c_str(), &state), VI_SUCCESS)
        << lastError(vi).second;
}

// A card's instrument error (an HTTP card that answers the scanning question with 204) names the
// card and, as any instrument error, writes no error line to the call log.
TEST_P(GoneCardEmulatorTest, ACardsInstrumentErrorNamesItAndLogsNoErrorLine) {
    if (GetParam().tarlo) GTEST_SKIP() << "an HTTP status";
    const std::string list =
        name(1, "R1") + "->" + name(1, "C1") + ";" + name(1, "R2") + "->" + name(1, "C2");
    ASSERT_NO_FATAL_FAILURE(scantest::startSoftwareScan(vi, list));
    emulator::HttpScript noContent;
    noContent.status = 204;
    servers[0]->script("/card/" + emulator::objectCardName(101) + "/switch/scan/scanning", noContent);
    const std::string log = ::testing::TempDir() + "gone-card-instrument-error.log";
    ASSERT_EQ(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), VI_SUCCESS) << lastError(vi).second;
    ViBoolean scanning = VI_FALSE;
    EXPECT_EQ(ZeltoSwitch_IsScanning(vi, &scanning), static_cast<ViStatus>(0xBFFA0001));
    EXPECT_EQ(
        lastError(vi).second,
        "ZeltoSwitch: Slot 101: Instrument error detected. Use ErrorQuery() to determine the error(s).");
    ASSERT_EQ(ZeltoSwitch_CloseLogFile(vi), VI_SUCCESS);
    const std::string written = ownfiles::readAll(log).value_or("");
    EXPECT_NE(written.find("IsScanning"), std::string::npos) << written;
    EXPECT_EQ(written.find("Error:"), std::string::npos) << written;
}

// A card that refuses its coil words: the call that changed them answers the refusal, naming the
// card, and no other call does; a call on the other card answers 0 once its relay closed.
TEST_P(GoneCardEmulatorTest, ACardsRefusalIsAnsweredByTheCallThatChangedItsRelaysAlone) {
    coils(0).setRefusesWrites(true);
    expectNamesGoneCard(ZeltoSwitch_Connect(vi, name(0, "R1").c_str(), name(0, "C1").c_str()), "Connect");
    EXPECT_EQ(closed(0), 0u);
    EXPECT_EQ(ZeltoSwitch_Connect(vi, name(1, "R1").c_str(), name(1, "C2").c_str()), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_EQ(closed(1), 1u << 1) << "K12 of the other card";
    EXPECT_EQ(ZeltoSwitch_Disconnect(vi, name(1, "R1").c_str(), name(1, "C2").c_str()), VI_SUCCESS)
        << lastError(vi).second;
    expectNamesGoneCard(ZeltoSwitch_DisconnectAll(vi), "DisconnectAll");
    expectNamesGoneCard(ZeltoSwitch_reset(vi), "reset");
    // Once the card takes words again, the next write brings it where the session has it.
    coils(0).setRefusesWrites(false);
    EXPECT_EQ(ZeltoSwitch_Connect(vi, name(1, "R2").c_str(), name(1, "C3").c_str()), VI_SUCCESS)
        << lastError(vi).second;
    EXPECT_EQ(closed(1), 1u << 5) << "K23 of the other card";
    EXPECT_EQ(closed(0), 0u);
}

// An open with reset beside a card that refuses its coil words fails naming that card.
TEST_P(GoneCardEmulatorTest, AnOpenWithResetBesideARefusingCardNamesIt) {
    ZeltoSwitch_close(vi);
    vi = VI_NULL;
    coils(0).setRefusesWrites(true);
    EXPECT_LT(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_TRUE, "", &vi), VI_SUCCESS);
    EXPECT_EQ(vi, static_cast<ViSession>(VI_NULL));
    const std::string text = lastError(VI_NULL).second;
    EXPECT_EQ(text.rfind(gone(), 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, GoneCardEmulatorTest,
                         ::testing::Values(Form{"http", false, {"", ""}, {"101", "201"}},
                                           Form{"tarlo", true, {"127.0.187.1", "127.0.187.2"}, {"3", "103"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
