// The emergency stop on the COM interfaces beside a card that refuses the abort of its scan: no relay
// closes after Disable returns, a later software trigger included. A card that takes the clear after
// its refused abort plays no more of its list (the trigger answers that nothing scans); one that
// refuses the clear too is not triggered again (the trigger is refused, naming the card).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/object/ZeltoSwitch.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "framework/support/ErrorInfoReader.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using fwtest::TakeErrorInfo;

constexpr HRESULT kScanning = static_cast<HRESULT>(0x80042006u);
constexpr HRESULT kNotScanning = static_cast<HRESULT>(0x80042007u);

// The returned object lives to the end of the full expression, so it can be passed straight into a
// call.
CComBSTR bstr(const std::string& text) {
    return CComBSTR{std::string_view(text)};
}

// One kind of card to run the test on. The name becomes part of the test's name, so it may hold
// only letters and digits. The address stays empty for the object protocol, whose emulator
// supplies its own host.
struct Form {
    const char* name;
    bool tarlo;
    const char* address; // the Tarlo host's
};

// SetUp builds either http with objectCard or host with tarloCards; the other pair stays null.
// scan() and matrix() hide the difference, so the test body is the same for both.
class RefusedStopComEmulatorTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        const std::string matrix = loadingtest::testDefinition("matrix.dcf");
        if (GetParam().tarlo) {
            host = std::make_unique<emulator::TarloEmulator>(GetParam().address);
            tarloCards = std::make_unique<emulator::TarloSessionCards>(*host);
            tarloCards->add({3, matrix});
            ASSERT_TRUE(host->start());
            resource = std::string("TCPIP0::") + GetParam().address + "::INSTR";
        } else {
            http = std::make_unique<emulator::HttpEmulator>();
            objectCard =
                std::make_unique<emulator::ObjectSessionCard>(*http, emulator::SessionCardSpec{101, matrix});
            resource = "TCPIP0::" + http->host() + "::INSTR";
        }
        // CreateInstance returns an object with a reference count of zero; the AddRef below makes
        // the test its owner, and TearDown gives that reference back.
        CComObject<ZeltoSwitch>* made = nullptr;
        ASSERT_EQ(CComObject<ZeltoSwitch>::CreateInstance(&made), S_OK);
        driver = made;
        driver->AddRef();
    }
    void TearDown() override {
        if (driver == nullptr) return;
        // A failed assertion can leave the session open. It is closed here, while the emulators
        // still exist, since members are destroyed only after TearDown.
        if (driver->IsInitialized()) static_cast<IZeltoSwitch*>(driver)->Close();
        driver->Release();
    }
    emulator::ScanCard& scan() { return tarloCards ? tarloCards->scan(3) : objectCard->scan(); }
    // Keeps the six lowest bits of the first coil word. Bit 0 is K11, so 1 means that only K11 is
    // closed and 0 that none of the six is.
    std::uint32_t matrix() {
        return (tarloCards ? tarloCards->coils(3) : objectCard->coils()).words().at(0) & 0x3F;
    }

    // Each emulator is declared before the card built on it, so the card is destroyed first.
    std::unique_ptr<emulator::HttpEmulator> http;
    std::unique_ptr<emulator::ObjectSessionCard> objectCard;
    std::unique_ptr<emulator::TarloEmulator> host;
    std::unique_ptr<emulator::TarloSessionCards> tarloCards;
    std::string resource;
    CComObject<ZeltoSwitch>* driver = nullptr;
};

TEST_P(RefusedStopComEmulatorTest, NoRelayClosesAfterDisable) {
    // Both rounds use the same driver object, so the second also shows that it can be initialised
    // again after a refused stop.
    for (const bool refusesClear : {false, true}) {
        SCOPED_TRACE(refusesClear ? "abort and clear refused" : "abort refused");
        scan().setRefusesAbort(false);
        scan().setRefusesClear(false);
        IZeltoSwitch& root = *driver;
        ASSERT_EQ(root.Initialize(bstr(resource), VARIANT_FALSE, VARIANT_TRUE, bstr("")), S_OK)
            << TakeErrorInfo().description;
        IIviSwtchScan& scanning = static_cast<IIviSwtchScan&>(*driver);
        // With software triggers the list moves on only when the test says so, and its second
        // entry is still waiting when the stop comes.
        ASSERT_EQ(scanning.ConfigureTrigger(0.0, IviSwtchTriggerInputSoftwareTrigger,
                                            IviSwtchScanAdvancedOutputNone),
                  S_OK)
            << TakeErrorInfo().description;
        ASSERT_EQ(scanning.ConfigureList(bstr("R1->C1;R2->C2"), IviSwtchScanModeBreakAfterMake), S_OK)
            << TakeErrorInfo().description;
        ASSERT_EQ(scanning.Initiate(), S_OK) << TakeErrorInfo().description;
        ASSERT_EQ(scanning.SendSoftwareTrigger(), S_OK) << TakeErrorInfo().description;
        ASSERT_EQ(matrix(), 1u) << "entry 1 holds K11";

        // The refusals are switched on only now, so that the scan starts normally and Disable is
        // the first to meet them.
        scan().setRefusesAbort(true);
        scan().setRefusesClear(refusesClear);
        EXPECT_TRUE(FAILED(static_cast<IIviDriverUtility*>(driver)->Disable())) << "the refusal is answered";
        // Drops the text left by Disable, so that the one read below comes from the trigger.
        TakeErrorInfo();
        EXPECT_EQ(matrix(), 0u) << "the open image reached the card";
        // If the clear was refused, the card still counts as scanning and the trigger is turned
        // down; if it was taken, there is no scan left to trigger.
        EXPECT_EQ(scanning.SendSoftwareTrigger(), refusesClear ? kScanning : kNotScanning);
        const std::string text = TakeErrorInfo().description;
        if (refusesClear) {
            EXPECT_NE(text.find("Slot "), std::string::npos) << text;
        }
        // Had the trigger been played, R2->C2 would have closed a relay and the word would no
        // longer be 0.
        EXPECT_EQ(matrix(), 0u) << "no relay closes after the stop";

        // The card takes both commands again before Close, which is expected to succeed and leaves
        // the driver ready for the next round.
        scan().setRefusesAbort(false);
        scan().setRefusesClear(false);
        ASSERT_EQ(root.Close(), S_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RefusedStopComEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.96.3"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
