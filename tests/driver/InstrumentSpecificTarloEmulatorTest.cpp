// A session of Tarlo cards only: the card self-test and the front-panel-open input are features of
// object-protocol cards, so every member of the two interfaces is refused as not supported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/DriverFixture.h"
#include "driver/EnumCalls.h"
#include "driver/TarloMuxCard.h"

namespace {

using fwtest::TakeErrorInfo;

// Joins the driver fixture with an emulated card: DriverFixture gives open and as, TarloMuxCard
// gives the host to connect to and the started flag.
class InstrumentSpecificTarloEmulatorTest : public drvtest::DriverFixture, protected drvtest::TarloMuxCard {
protected:
    // On Linux the whole 127 block is loopback, so an emulated host can listen on an address of
    // its own.
    InstrumentSpecificTarloEmulatorTest() : TarloMuxCard("127.0.41.1") {}
};

TEST_F(InstrumentSpecificTarloEmulatorTest, SelfTestAndFrontPanelOpenAreNotSupported) {
    // Without a listening host, open would fail for a reason that has nothing to do with this
    // test.
    ASSERT_TRUE(started);
    ASSERT_EQ(open("Cache=false", host.address().c_str()), S_OK) << TakeErrorInfo().description;
    auto st = as<IZeltoSwitchInstrumentSpecificSelfTest>();
    auto fp = as<IZeltoSwitchInstrumentSpecificFPOpen>();
    LONG number = 0;
    VARIANT_BOOL flag = 0;
    BSTR text = nullptr;
    // The method texts end with a full stop after the name and the property texts do not, so the
    // table adds it only to the methods.
    const std::string method = "ZeltoSwitch: Does not support this class-compliant feature: method ";
    const std::string property = "ZeltoSwitch: Does not support this class-compliant feature: property ";
    // The description is both the trace label and the whole expected text. Enabled and Detection
    // appear twice, because getter and setter are refused with the same words.
    const std::vector<std::tuple<std::string, std::function<HRESULT()>, HRESULT>> calls = {
        {method + "Initiate.", [&] { return st->Initiate(); }, static_cast<HRESULT>(0x80047011u)},
        {method + "GetStatus.", [&] { return st->GetStatus(&number, &text); },
         static_cast<HRESULT>(0x80047011u)},
        {method + "ResetLatchedStatus.", [&] { return fp->ResetLatchedStatus(); },
         static_cast<HRESULT>(0x80047011u)},
        {property + "Report", [&] { return st->get_Report(&text); }, static_cast<HRESULT>(0x80047012u)},
        {property + "Enabled", [&] { return fp->get_Enabled(&flag); }, static_cast<HRESULT>(0x80047012u)},
        {property + "Enabled", [&] { return fp->put_Enabled(VARIANT_TRUE); },
         static_cast<HRESULT>(0x80047012u)},
        {property + "Detection",
         [&] {
             // get_Detection wants a pointer to its enumeration, so getLong carries the LONG
             // through a local of that type.
             return drvtest::getLong<&IZeltoSwitchInstrumentSpecificFPOpen::get_Detection>(fp.p, &number);
         },
         static_cast<HRESULT>(0x80047012u)},
        {property + "Detection", [&] { return fp->put_Detection(ZeltoSwitchDetectionFall); },
         static_cast<HRESULT>(0x80047012u)},
        {property + "CurrentStatus", [&] { return fp->get_CurrentStatus(&number); },
         static_cast<HRESULT>(0x80047012u)},
        {property + "LatchedStatus", [&] { return fp->get_LatchedStatus(&number); },
         static_cast<HRESULT>(0x80047012u)},
    };
    for (const auto& [description, call, code] : calls) {
        SCOPED_TRACE(description);
        EXPECT_EQ(call(), code);
        EXPECT_EQ(TakeErrorInfo().description, description);
    }
    // GetStatus and get_Report were both given this string; neither wrote to it, so there is
    // nothing to free.
    EXPECT_EQ(text, nullptr);
}

} // namespace
