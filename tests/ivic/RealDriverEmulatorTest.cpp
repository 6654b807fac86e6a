// The C functions on the real driver object, filed by the library's own object map: a session over
// the object protocol on an emulated card, and the map's creatable and non-creatable classes.
#include <gtest/gtest.h>

#include <string>

#include "ZeltoSwitch.h"
#include "ZeltoSwitchInterfaces.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/IdentityCard.h"
#include "platform/Activation.h"
#include "switch/loading/TestDefinitions.h"

namespace {

std::pair<ViStatus, std::string> lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    return {code, text};
}

TEST(DriverObjectMapTest, ServesTheDriverClassAndNoFactoryForItsParts) {
    framework::CZeltoSwitchModule module(driver::driverObjectMap());
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(
        module.DllGetClassObject(CLSID_ZeltoSwitch, IClassFactory::iid, reinterpret_cast<void**>(&factory)),
        S_OK);
    CComPtr<IZeltoSwitch> made;
    ASSERT_EQ(factory->CreateInstance(nullptr, IZeltoSwitch::iid, reinterpret_cast<void**>(&made)), S_OK);
    VARIANT_BOOL initialized = VARIANT_TRUE;
    EXPECT_EQ(made->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_FALSE);

    for (const CLSID& part :
         {CLSID_ZeltoSwitchChannel, CLSID_ZeltoSwitchParallelIO, CLSID_ZeltoSwitchAttenuator}) {
        void* none = &factory;
        EXPECT_EQ(module.DllGetClassObject(part, IClassFactory::iid, &none), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(none, nullptr);
    }

    // Creation by class id inside the process finds the module's filing.
    CComPtr<IZeltoSwitch> created;
    EXPECT_EQ(CoCreateInstance(CLSID_ZeltoSwitch, nullptr, CLSCTX_ALL, IZeltoSwitch::iid,
                               reinterpret_cast<void**>(&created)),
              S_OK);
    EXPECT_TRUE(created);
}

// A real driver session over HTTP on one emulated four-channel multiplexer.
class RealDriverEmulatorTest : public ::testing::Test {
protected:
    RealDriverEmulatorTest() {
        emulator::HttpCard& card = server.addCard("slot1_1");
        // The identity query at init reads the card's identity keys.
        emulator::ObjectIdentity identity;
        identity.model = "MUX_2W4";
        emulator::setIdentity(card, identity);
        loadingtest::serveTestDefinition(card);
        coils.serve(card);
        ZeltoSwitch_ClearError(VI_NULL);
    }
    ~RealDriverEmulatorTest() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }
    ViStatus open() {
        std::string resource = "TCPIP0::" + server.host() + "::INSTR";
        return ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &vi);
    }
    int coilWrites() {
        int writes = 0;
        for (const auto& request : server.requests())
            if (request.method == "PUT" && request.target.find("/switch/coil_states") != std::string::npos)
                ++writes;
        return writes;
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    emulator::HttpEmulator server;
    emulator::CoilCard coils{1};
    ViSession vi = VI_NULL;
};

TEST_F(RealDriverEmulatorTest, ConnectsReadsAndDisconnectsAPath) {
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    ASSERT_NE(vi, VI_NULL);
    char text[64] = "";
    ASSERT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_MODEL, sizeof text, text),
              VI_SUCCESS);
    EXPECT_NE(std::string(text).find("MUX_2W4"), std::string::npos) << text;

    server.clearLog();
    ASSERT_EQ(ZeltoSwitch_Connect(vi, "COM", "CH1"), VI_SUCCESS) << lastError(vi).second;
    EXPECT_GT(coilWrites(), 0) << "connecting moves the card's relays";
    // The card in chassis 1, slot 1 qualifies its names with 101.
    EXPECT_EQ(ZeltoSwitch_GetPath(vi, "COM", "CH1", 0, VI_NULL), 17);
    ASSERT_EQ(ZeltoSwitch_GetPath(vi, "COM", "CH1", sizeof text, text), VI_SUCCESS);
    EXPECT_EQ(std::string(text), "101!COM->101!CH1");

    server.clearLog();
    ASSERT_EQ(ZeltoSwitch_Disconnect(vi, "COM", "CH1"), VI_SUCCESS) << lastError(vi).second;
    EXPECT_GT(coilWrites(), 0) << "disconnecting opens the relays again";
    EXPECT_EQ(ZeltoSwitch_GetPath(vi, "COM", "CH1", sizeof text, text), static_cast<ViStatus>(0xBFFA2008))
        << lastError(vi).second;

    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    EXPECT_EQ(ZeltoSwitch_close(vi), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    vi = VI_NULL;
}

TEST_F(RealDriverEmulatorTest, RefusalsCarryTheDriverTextAndKeepTheSession) {
    ASSERT_EQ(open(), VI_SUCCESS) << lastError(VI_NULL).second;
    server.clearLog();
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "CH1"), static_cast<ViStatus>(0xBFFA2015));
    const auto [code, text] = lastError(vi);
    EXPECT_EQ(code, static_cast<ViStatus>(0xBFFA2015));
    EXPECT_EQ(text.rfind("ZeltoSwitch: ", 0), 0u) << text;
    EXPECT_EQ(coilWrites(), 0) << "a refused path moves nothing";
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "COM", "CH2"), VI_SUCCESS) << lastError(vi).second;
}

} // namespace
