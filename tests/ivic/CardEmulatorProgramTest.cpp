// The card-emulator program as a user runs it: started with a definition file per slot, it prints
// the resource name, and a session opened there through the C functions connects, reads paths and
// relay states, identity and errors, and closes; the program then leaves on SIGTERM.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/EmulatorProcess.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using namespace std::chrono_literals;

std::string lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    return text;
}

std::string output(const emulator::EmulatorProcess& program) {
    std::string out;
    for (const std::string& line : program.linesWith(""))
        out += line + "\n";
    return out;
}

struct ProgramForm {
    const char* name;
    std::vector<std::string> arguments;
    ViBoolean reset;
    const char* qualifier; // of the first card's names
};

void PrintTo(const ProgramForm& form, std::ostream* out) {
    *out << form.name;
}

class CardEmulatorProgramTest : public ::testing::TestWithParam<ProgramForm> {
protected:
    ~CardEmulatorProgramTest() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

TEST_P(CardEmulatorProgramTest, ServesASessionOnThePrintedResource) {
    const ProgramForm& form = GetParam();
    emulator::EmulatorProcess program(ZELTO_CARD_EMULATOR, form.arguments);
    const std::string prefix = "resource: ";
    std::string resource = program.waitForLine(prefix, 0, 10s);
    ASSERT_FALSE(resource.empty()) << output(program);
    resource.erase(0, prefix.size());

    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, form.reset, "", &vi), VI_SUCCESS)
        << resource << ": " << lastError(VI_NULL);
    char text[256] = "";
    // Each card reports what its definition names, and a serial and firmware revision of its own.
    for (const auto& [identity, part] : {std::pair<ViAttr, std::string>{IVI_ATTR_INSTRUMENT_MODEL, "MUX-2W4"},
                                         {IVI_ATTR_INSTRUMENT_MANUFACTURER, "Test maker"},
                                         {ZELTOSWITCH_ATTR_SERIAL_NUMBER, "SN"},
                                         {IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, ""}}) {
        ASSERT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", identity, sizeof text, text), VI_SUCCESS)
            << identity << ": " << lastError(vi);
        EXPECT_NE(std::string(text).find(part), std::string::npos) << identity << ": " << text;
    }

    const std::string q = form.qualifier;
    ASSERT_EQ(ZeltoSwitch_Connect(vi, (q + "COM").c_str(), (q + "CH2").c_str()), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_GetPath(vi, (q + "COM").c_str(), (q + "CH2").c_str(), sizeof text, text),
              VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(std::string(text), q + "COM->" + q + "CH2");
    // The test card's relays have no read-back: their states are what the driver commanded.
    ViInt32 state = 0;
    for (const auto& [relay, expected] : {std::pair{"K2", ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED},
                                          std::pair{"K1", ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN}}) {
        ASSERT_EQ(ZeltoSwitch_GetRelayState(vi, (q + relay).c_str(), &state), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(state, expected) << relay;
    }
    ViInt32 code = -1;
    ASSERT_EQ(ZeltoSwitch_error_query(vi, &code, text), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(code, 0) << text;

    ASSERT_EQ(ZeltoSwitch_Disconnect(vi, (q + "COM").c_str(), (q + "CH2").c_str()), VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(ZeltoSwitch_GetPath(vi, (q + "COM").c_str(), (q + "CH2").c_str(), sizeof text, text),
              static_cast<ViStatus>(0xBFFA2008));
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    vi = VI_NULL;

    const int status = program.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output(program);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CardEmulatorProgramTest,
    ::testing::Values(
        // Two object-protocol cards in chassis 1, on an ephemeral port.
        ProgramForm{"ObjectProtocol",
                    {"--address", "127.0.71.1", "101=" + loadingtest::dataPath("mux.dcf"),
                     "102=" + loadingtest::dataPath("matrix.dcf")},
                    VI_FALSE,
                    "101!"},
        // One Tarlo card at slot 3, opened with a reset of the cards.
        ProgramForm{"Tarlo",
                    {"--tarlo", "--address", "127.0.71.2", "3=" + loadingtest::dataPath("mux.dcf")},
                    VI_TRUE,
                    "3!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Command lines that serve nothing end at once with a reason.
struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class CardEmulatorProgramRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(CardEmulatorProgramRefusalTest, EndsWithItsReason) {
    const Refusal& refusal = GetParam();
    emulator::EmulatorProcess program(ZELTO_CARD_EMULATOR, refusal.arguments, true);
    ASSERT_TRUE(program.waitForEnd(10s)) << output(program);
    const std::string reason = program.waitForLine("card-emulator: ", 0, 0s);
    EXPECT_NE(reason.find(refusal.reason), std::string::npos) << output(program);
    const int status = program.stop();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), refusal.exitStatus) << output(program);
    EXPECT_TRUE(program.linesWith("resource: ").empty()) << output(program);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CardEmulatorProgramRefusalTest,
    ::testing::Values(
        Refusal{"NoCard", {"--address", "127.0.71.3"}, 2, "no card given"},
        Refusal{"SlotZero", {"100=" + loadingtest::dataPath("mux.dcf")}, 2, "names no slot"},
        Refusal{"TarloPort", {"--tarlo", "--port", "80", "3=" + loadingtest::dataPath("mux.dcf")}, 2, "7117"},
        Refusal{"TarloSlot",
                {"--tarlo", "--address", "127.0.71.4", "103=" + loadingtest::dataPath("mux.dcf")},
                1,
                "1 to 99"},
        Refusal{"MissingFile", {"1=" + loadingtest::dataPath("absent.dcf")}, 1, "cannot read"},
        Refusal{"Template", {"1=" + loadingtest::dataPath("template.dcf")}, 1, "template"},
        Refusal{"Malformed",
                {"1=" + loadingtest::dataPath("malformed/unclosed-tag.dcf")},
                1,
                "not a module definition"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
