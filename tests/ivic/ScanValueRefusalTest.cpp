// Scan settings a session cannot take, through every C function and attribute that sets them, on a
// simulated multiplexer: a trigger input or advanced output outside the product's enumeration is
// refused as the class face refuses a class value without a product one, and a scan mode or delay
// the core refuses answers an IVI status, both with the driver's text. The stored value stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "platform/Activation.h"
#include "support/LastError.h"

namespace {

// The one status that the table below expects of its rows, whether an enumeration value, a delay
// or a mode is refused. The cast is there because the literal has its top bit set and ViStatus is
// signed, error codes being negative.
constexpr ViStatus kValueNotSupported = static_cast<ViStatus>(0xBFFA0013);

using ivictest::lastError;

// The result is compared whole with the driver's text, so quotes and punctuation count. The value
// is passed as text because a row may expect a word in its place, as "Undefined" for the class
// mode 7.
std::string enumRefusal(const char* value, const char* parameter, const char* method) {
    return std::string("ZeltoSwitch: Does not support this class-compliant feature: Enumeration value '") +
           value + "' passed as the value for parameter '" + parameter + "' in method '" + method + "'.";
}

// Names neither the value nor the call, so the same text serves the class and product functions
// and attributes alike.
const std::string kBadDelay = "ZeltoSwitch: Scan Delay exceeds that allowed by hardware.";
const std::string kBadMode = "ZeltoSwitch: Scan Mode specified is invalid.";

// Gives each test its own simulated session with a multiplexer in slot 1. The constructor cannot
// use ASSERT, which returns a value-less failure only from ordinary void functions, so each test
// checks vi itself before using it.
class ScanValueRefusalTest : public ::testing::Test {
protected:
    ScanValueRefusalTest() {
        // Set before the session opens; the last argument 1 replaces a value inherited from the
        // environment.
        setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
        // An array rather than a literal, since the resource name parameter is a pointer to
        // non-const characters.
        char resource[] = "sim";
        EXPECT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE,
                                              "Simulate=true, DriverSetup=Slots=(1=mux)", &vi),
                  VI_SUCCESS);
    }
    ~ScanValueRefusalTest() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }
    // Starts from -77, which is in neither value list below, so a read that fails is not mistaken
    // for a stored setting: EXPECT reports it and the test goes on with -77.
    ViInt32 int32(ViAttr id) {
        ViInt32 value = -77;
        EXPECT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", id, &value), VI_SUCCESS) << lastError(vi).second;
        return value;
    }
    ViReal64 real(ViAttr id) {
        ViReal64 value = -77;
        EXPECT_EQ(ZeltoSwitch_GetAttributeViReal64(vi, "", id, &value), VI_SUCCESS) << lastError(vi).second;
        return value;
    }

    // Built before the constructor's body opens the session and destroyed after the destructor's
    // body has closed it, so the module outlives the session.
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

struct Refusal {
    const char* what;
    // Takes the session as an argument, so the table's lambdas capture nothing.
    std::function<ViStatus(ViSession)> call;
    std::string text;
};

TEST_F(ScanValueRefusalTest, ValuesOutsideTheProductEnumsAndRangesAreRefusedWithAnIviStatus) {
    // Each trigger row spoils one argument and keeps the others acceptable (input 1, output 0,
    // delay 0), so the expected text can only come from that argument.
    const Refusal refusals[] = {
        {"Ex input 111", [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, 0, 111, 0); },
         enumRefusal("111", "TriggerInput", "IZeltoSwitchScan_ConfigureTrigger")},
        {"Ex input 9999", [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, 0, 9999, 0); },
         enumRefusal("9999", "TriggerInput", "IZeltoSwitchScan_ConfigureTrigger")},
        {"Ex input -5", [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, 0, -5, 0); },
         enumRefusal("-5", "TriggerInput", "IZeltoSwitchScan_ConfigureTrigger")},
        {"Ex input 1121, an output only",
         [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, 0, 1121, 0); },
         enumRefusal("1121", "TriggerInput", "IZeltoSwitchScan_ConfigureTrigger")},
        {"Ex output 9999", [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, 0, 1, 9999); },
         enumRefusal("9999", "AdvancedOutput", "IZeltoSwitchScan_ConfigureTrigger")},
        {"Ex output 3, an input only",
         [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, 0, 1, 3); },
         enumRefusal("3", "AdvancedOutput", "IZeltoSwitchScan_ConfigureTrigger")},
        {"product input attribute",
         [](ViSession s) {
             // Through an attribute the text names the parameter "val" and the property's put
             // method, not the Configure method.
             return ZeltoSwitch_SetAttributeViInt32(s, "", ZELTOSWITCH_ATTR_TRIGGER_INPUT, 9999);
         },
         enumRefusal("9999", "val", "IZeltoSwitchScan_put_Input")},
        {"product output attribute",
         [](ViSession s) {
             // 1120 is taken as an input in the next test but is not among the outputs; 1121 is
             // the reverse.
             return ZeltoSwitch_SetAttributeViInt32(s, "", ZELTOSWITCH_ATTR_SCAN_ADVANCED_OUTPUT, 1120);
         },
         enumRefusal("1120", "val", "IZeltoSwitchScan_put_AdvancedOutput")},
        {"class delay", [](ViSession s) { return ZeltoSwitch_ConfigureScanTrigger(s, -1.0, 1, 0); },
         kBadDelay},
        {"Ex delay", [](ViSession s) { return ZeltoSwitch_ConfigureScanTriggerEx(s, -0.5, 1, 0); },
         kBadDelay},
        {"class delay attribute",
         [](ViSession s) { return ZeltoSwitch_SetAttributeViReal64(s, "", IVISWTCH_ATTR_SCAN_DELAY, -1.0); },
         kBadDelay},
        {"product delay attribute",
         [](ViSession s) {
             return ZeltoSwitch_SetAttributeViReal64(s, "", ZELTOSWITCH_ATTR_SCAN_DELAY, -1.0);
         },
         kBadDelay},
        {"Ex mode", [](ViSession s) { return ZeltoSwitch_ConfigureScanListEx(s, "COM->CH1", 7); }, kBadMode},
        {"product mode attribute",
         [](ViSession s) { return ZeltoSwitch_SetAttributeViInt32(s, "", ZELTOSWITCH_ATTR_SCAN_MODE, 7); },
         kBadMode},
        {"class mode, refused as a class value",
         [](ViSession s) { return ZeltoSwitch_ConfigureScanList(s, "COM->CH1", 7); },
         enumRefusal("Undefined", "Mode", "IIviSwtchScan_ConfigureList")},
    };
    ASSERT_NE(vi, static_cast<ViSession>(VI_NULL));
    // Stored once and not restored between rows. The Ex input and output rows pass delay 0, so a
    // refused call that had already stored its delay would show as 0 instead of 2.5.
    ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 2.5, ZELTOSWITCH_VAL_TRIGGER_INPUT_EXTERNAL,
                                                 ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL),
              VI_SUCCESS)
        << lastError(vi).second;
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_EQ(refusal.call(vi), kValueNotSupported);
        // Read before the getters below make further driver calls, so the error is the refused
        // call's own.
        EXPECT_EQ(lastError(vi), std::make_pair(kValueNotSupported, refusal.text));
        EXPECT_EQ(int32(ZELTOSWITCH_ATTR_TRIGGER_INPUT), ZELTOSWITCH_VAL_TRIGGER_INPUT_EXTERNAL);
        EXPECT_EQ(int32(ZELTOSWITCH_ATTR_SCAN_ADVANCED_OUTPUT), ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL);
        // No call in this test sets a mode successfully, so the two list functions and the mode
        // attribute must all leave it at none.
        EXPECT_EQ(int32(ZELTOSWITCH_ATTR_SCAN_MODE), ZELTOSWITCH_VAL_SCAN_MODE_NONE);
        EXPECT_EQ(real(ZELTOSWITCH_ATTR_SCAN_DELAY), 2.5);
    }
}

// Every value of the product's enumerations is taken, through the Ex function and the attributes.
TEST_F(ScanValueRefusalTest, EveryProductValueIsTaken) {
    ASSERT_NE(vi, static_cast<ViSession>(VI_NULL));
    std::vector<ViInt32> inputs{1, 2, 3, 125, 1120, 1200}, outputs{0, 2, 125, 1121, 1200};
    // Adds 1000 to 1007 and 1100 to 1107 to both lists, making 22 inputs and 21 outputs.
    for (ViInt32 line = 0; line < 8; ++line) {
        // Goes over pointers, so that the values are added to the lists themselves and not to
        // copies.
        for (auto* values : {&inputs, &outputs}) {
            values->push_back(1000 + line);
            values->push_back(1100 + line);
        }
    }
    for (ViInt32 input : inputs) {
        // EXPECT rather than ASSERT: a refused value is printed and the remaining ones are still
        // tried.
        EXPECT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0, input, 0), VI_SUCCESS) << input;
        EXPECT_EQ(ZeltoSwitch_SetAttributeViInt32(vi, "", ZELTOSWITCH_ATTR_TRIGGER_INPUT, input), VI_SUCCESS)
            << input;
        EXPECT_EQ(int32(ZELTOSWITCH_ATTR_TRIGGER_INPUT), input);
    }
    for (ViInt32 output : outputs) {
        // The input stays at 1, taken in the loop above, so a failure here concerns the output.
        EXPECT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0, 1, output), VI_SUCCESS) << output;
        EXPECT_EQ(ZeltoSwitch_SetAttributeViInt32(vi, "", ZELTOSWITCH_ATTR_SCAN_ADVANCED_OUTPUT, output),
                  VI_SUCCESS)
            << output;
        EXPECT_EQ(int32(ZELTOSWITCH_ATTR_SCAN_ADVANCED_OUTPUT), output);
    }
}

} // namespace
