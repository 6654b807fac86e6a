// The path, scan and channel interfaces of the driver object on emulated cards, one session of an
// object-protocol card and one of a Tarlo card: what a COM client does first with a switch.
#include <gtest/gtest.h>

#include <string>

#include "driver/DriverFixture.h"
#include "driver/TarloMuxCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using fwtest::TakeErrorInfo;

CComBSTR text(const char* s) {
    return CComBSTR{std::string_view(s)};
}

// Each session test opens its card, then runs the same client steps.
class ComSession : public drvtest::DriverFixture {
protected:
    void connectThroughClassPath() {
        auto path = as<IIviSwtchPath>();
        ASSERT_EQ(path->Connect(text("COM"), text("CH1")), S_OK) << TakeErrorInfo().description;
        BSTR legs = nullptr;
        ASSERT_EQ(path->GetPath(text("COM"), text("CH1"), &legs), S_OK) << TakeErrorInfo().description;
        const std::string got = take(legs);
        EXPECT_NE(got.find("COM->"), std::string::npos) << got;
        EXPECT_EQ(got.substr(got.size() - 4), "!CH1") << got;
        // The class collection knows channels by their physical (card-qualified) names only.
        physicalCh1 = got.substr(got.rfind("->") + 2);
        IviSwtchPathCapabilityEnum capability{};
        EXPECT_EQ(path->CanConnect(text("COM"), text("CH1"), &capability), S_OK);
        EXPECT_EQ(capability, IviSwtchPathExists);
        ASSERT_EQ(path->Disconnect(text("CH1"), text("COM")), S_OK) << TakeErrorInfo().description;
        legs = nullptr;
        EXPECT_EQ(path->GetPath(text("COM"), text("CH1"), &legs), static_cast<HRESULT>(0x80042008u));
        EXPECT_EQ(legs, nullptr);
    }
    void configureScanListThroughClassScan() {
        auto scan = as<IIviSwtchScan>();
        ASSERT_EQ(scan->ConfigureList(text("COM->CH1;COM->CH2"), IviSwtchScanModeBreakBeforeMake), S_OK)
            << TakeErrorInfo().description;
        IviSwtchScanModeEnum mode{};
        EXPECT_EQ(scan->get_Mode(&mode), S_OK);
        EXPECT_EQ(mode, IviSwtchScanModeBreakBeforeMake);
        ZeltoSwitchScanModeEnum productMode{};
        EXPECT_EQ(as<IZeltoSwitchScan>()->get_Mode(&productMode), S_OK);
        EXPECT_EQ(productMode, ZeltoSwitchScanModeBreakBeforeMake);
    }
    void readCharacteristicBothWays() {
        CComPtr<IZeltoSwitchChannels> productChannels;
        ASSERT_EQ(root()->get_Channels(&productChannels), S_OK);
        CComPtr<IZeltoSwitchChannel> productChannel;
        ASSERT_EQ(productChannels->get_Item(text("CH1"), &productChannel), S_OK)
            << TakeErrorInfo().description;
        CComPtr<IZeltoSwitchCharacteristics> productTraits;
        ASSERT_EQ(productChannel->get_Characteristics(&productTraits), S_OK);
        CComPtr<IIviSwtchChannels> classChannels;
        ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Channels(&classChannels), S_OK);
        CComPtr<IIviSwtchChannel> classChannel;
        ASSERT_EQ(classChannels->get_Item(text(physicalCh1.c_str()), &classChannel), S_OK)
            << TakeErrorInfo().description;
        CComPtr<IIviSwtchCharacteristics> classTraits;
        ASSERT_EQ(classChannel->get_Characteristics(&classTraits), S_OK);
        LONG productWires = -1, classWires = -1;
        ASSERT_EQ(productTraits->get_WireMode(&productWires), S_OK) << TakeErrorInfo().description;
        ASSERT_EQ(classTraits->get_WireMode(&classWires), S_OK) << TakeErrorInfo().description;
        EXPECT_GT(productWires, 0);
        EXPECT_EQ(classWires, productWires);
    }
    std::string physicalCh1;
};

class ObjectCardComEmulatorTest : public ComSession {
protected:
    void SetUp() override {
        ASSERT_EQ(open("Cache=false", server.host().c_str()), S_OK) << TakeErrorInfo().description;
    }
    emulator::HttpEmulator server;
    emulator::ObjectSessionCard card{server, {101, loadingtest::testDefinition("mux.dcf")}};
};

TEST_F(ObjectCardComEmulatorTest, PathScanListAndCharacteristics) {
    connectThroughClassPath();
    readCharacteristicBothWays();
    configureScanListThroughClassScan();
}

class TarloCardComEmulatorTest : public ComSession, protected drvtest::TarloMuxCard {
protected:
    TarloCardComEmulatorTest() : TarloMuxCard("127.0.42.1") {}
    void SetUp() override {
        ASSERT_TRUE(started);
        ASSERT_EQ(open("Cache=false", host.address().c_str()), S_OK) << TakeErrorInfo().description;
    }
};

TEST_F(TarloCardComEmulatorTest, PathScanListAndCharacteristics) {
    connectThroughClassPath();
    readCharacteristicBothWays();
    configureScanListThroughClassScan();
}

} // namespace
