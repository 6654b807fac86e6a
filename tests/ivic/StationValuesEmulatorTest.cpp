// Values a station writes that look wrong and are taken as they read, or refused, on both forms:
// a trailing comma in SetPath's text, a scan delay of 1e12 ms (about 31.7 years, which the cards'
// seconds field holds) and one that field cannot hold, an advanced output on the trigger input's own
// line; and CanConnect of a channel the session does not have.
#include <gtest/gtest.h>

#include <string>

#include "ZeltoSwitch.h"
#include "ivic/SessionCardsFixture.h"

namespace {

using sessioncards::Form;
using sessioncards::lastError;
using sessioncards::SessionCardsFixture;

constexpr ViStatus kDelayRefused = static_cast<ViStatus>(0xBFFA0013);

class StationValuesEmulatorTest : public SessionCardsFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(serve("matrix.dcf")); }
};

// "R1->C1," is the path "R1->C1": the comma ends the text without another hop.
TEST_P(StationValuesEmulatorTest, ATrailingCommaInSetPathEndsTheText) {
    const std::string text = name("R1") + "->" + name("C1") + ",";
    ASSERT_EQ(ZeltoSwitch_SetPath(vi, text.c_str()), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(closed(), 1u) << "K11";
    char path[256] = "";
    ASSERT_EQ(ZeltoSwitch_GetPath(vi, name("R1").c_str(), name("C1").c_str(), sizeof path, path), VI_SUCCESS);
    EXPECT_EQ(std::string(path), name("R1") + "->" + name("C1"));
}

// The delay is taken as long as the cards' 32-bit field of whole seconds holds it, and refused past
// that as a negative one is; a refused delay leaves the one set before.
TEST_P(StationValuesEmulatorTest, AScanDelayIsTakenAsFarAsTheCardsHoldIt) {
    ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 1e12, ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
              VI_SUCCESS)
        << lastError(vi);
    for (const double refused : {1e15, 2147483647000.0, -1.0}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, refused, ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE,
                                                     ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE),
                  kDelayRefused);
        EXPECT_EQ(lastError(vi), "ZeltoSwitch: Scan Delay exceeds that allowed by hardware.");
        EXPECT_EQ(ZeltoSwitch_SetAttributeViReal64(vi, "", IVISWTCH_ATTR_SCAN_DELAY, refused), kDelayRefused);
    }
    ViReal64 delay = 0;
    ASSERT_EQ(ZeltoSwitch_GetAttributeViReal64(vi, "", IVISWTCH_ATTR_SCAN_DELAY, &delay), VI_SUCCESS);
    EXPECT_EQ(delay, 1e12);
}

// The advanced output may name the line the trigger input listens on: both go to the card as given.
TEST_P(StationValuesEmulatorTest, AnAdvancedOutputOnTheTriggerInputsOwnLineIsTaken) {
    EXPECT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_EXTERNAL,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL),
              VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_BPL0 + 3,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_PXI0 + 3),
              VI_SUCCESS)
        << lastError(vi);
}

// The class function has no value for a channel the session does not have: it fails, and its text
// says, on a line of its own, which channel is unknown, as a Connect's would; the Ex twin answers the
// product's value.
TEST_P(StationValuesEmulatorTest, CanConnectOfAnUnknownChannelSaysWhichIsUnknown) {
    ViInt32 capability = -1;
    EXPECT_EQ(ZeltoSwitch_CanConnect(vi, "nowhere", name("C1").c_str(), &capability),
              static_cast<ViStatus>(0xBFFA4100));
    EXPECT_EQ(lastError(vi),
              "ZeltoSwitch: The instrument's configuration for Can Connect has the value First "
              "channel unknown - there is no class compliant representation for it.\r\n"
              "Unknown channel specified for channel one. (Channel: 'nowhere')");
    EXPECT_EQ(ZeltoSwitch_CanConnect(vi, name("R1").c_str(), "elsewhere", &capability),
              static_cast<ViStatus>(0xBFFA4100));
    EXPECT_EQ(lastError(vi),
              "ZeltoSwitch: The instrument's configuration for Can Connect has the value Second "
              "channel unknown - there is no class compliant representation for it.\r\n"
              "Unknown channel specified for channel two. (Channel: 'elsewhere')");
    EXPECT_EQ(ZeltoSwitch_CanConnectEx(vi, "nowhere", name("C1").c_str(), &capability), VI_SUCCESS);
    EXPECT_EQ(capability, 106);
}

INSTANTIATE_TEST_SUITE_P(Forms, StationValuesEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.189.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
