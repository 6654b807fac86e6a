// A session of Tarlo cards only: the card self-test and the front-panel-open input are features of
// object-protocol cards, so every member of the two interfaces is refused as not supported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/DriverFixture.h"
#include "driver/EnumCalls.h"
#include "emulator/CoilCard.h"
#include "emulator/IdentityCard.h"
#include "emulator/TarloEmulator.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using fwtest::TakeErrorInfo;

constexpr std::uint32_t kReset = 0x7FFF000F;
constexpr std::uint32_t kRelease = 0x7FFF0002;

class InstrumentSpecificTarloEmulatorTest : public drvtest::DriverFixture {
protected:
    InstrumentSpecificTarloEmulatorTest() {
        host.setIdentify(3, 0, 1);
        emulator::CoilCard(0).serve(host, 3);
        for (std::uint32_t code : {kReset, kRelease})
            host.setHook(3, code,
                         [](const emulator::TarloRequest&) { return emulator::TarloReply::status(0); });
        emulator::answerFirmwareRevision(host, 0, "1.0");
        emulator::answerModuleIdentity(host, 3, 0, "SN3", std::string("MUX_2W4"));
        started = host.start();
    }

    emulator::TarloEmulator host{"127.0.41.1"};
    loadingtest::TarloTestCards cards{host, {3}};
    bool started = false;
};

TEST_F(InstrumentSpecificTarloEmulatorTest, SelfTestAndFrontPanelOpenAreNotSupported) {
    ASSERT_TRUE(started);
    ASSERT_EQ(open("Cache=false", host.address().c_str()), S_OK) << TakeErrorInfo().description;
    auto st = as<IZeltoSwitchInstrumentSpecificSelfTest>();
    auto fp = as<IZeltoSwitchInstrumentSpecificFPOpen>();
    LONG number = 0;
    VARIANT_BOOL flag = 0;
    BSTR text = nullptr;
    const std::string method = "ZeltoSwitch: Does not support this class-compliant feature: method ";
    const std::string property = "ZeltoSwitch: Does not support this class-compliant feature: property ";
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
    EXPECT_EQ(text, nullptr);
}

} // namespace
