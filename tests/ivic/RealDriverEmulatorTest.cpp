// The C functions on the real driver object, filed by the library's own object map: a session over
// the object protocol on an emulated card, the map's creatable and non-creatable classes, and long
// selectors on a simulated card of 100,003 channels.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ZeltoSwitch.h"
#include "ZeltoSwitchInterfaces.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "platform/Activation.h"
#include "support/LastError.h"
#include "support/ManyChannelCard.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using ivictest::lastError;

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
    RealDriverEmulatorTest() { ZeltoSwitch_ClearError(VI_NULL); }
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
    // Chassis 1, slot 1.
    emulator::ObjectSessionCard card{server, {101, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"}};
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

// Long selectors: each name is found at once by the driver's collection and by the core's, and
// comma groups parse as fast as a bracket. 10,000 names took 8 to 10 s while every name walked the
// card's channels; the bounds are generous for the sanitizer builds.
template <class Call> double secondsOf(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class RealDriverSelectorTest : public ::testing::Test {
protected:
    RealDriverSelectorTest() { testcards::provideManyChannelCard("mux100k", 100000, {"DUP", "Dup"}); }
    ~RealDriverSelectorTest() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ViSession vi = VI_NULL;
};

TEST_F(RealDriverSelectorTest, TenThousandNamesOnAHundredThousandChannels) {
    char resource[] = "sim";
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE,
                                          "Simulate=true, DriverSetup=Slots=(1=mux100k)", &vi),
              VI_SUCCESS)
        << lastError(VI_NULL).second;
    std::string names; // every tenth channel, in mixed letter case, in comma groups
    for (int i = 1; i <= 10000; ++i)
        names += (i > 1 ? "," : "") + std::string(i % 2 ? "1!ch" : "1!CH") + std::to_string(i * 10);

    ViBoolean value = 7;
    ViStatus got = 0, set = 0;
    const double getting = secondsOf([&] {
        got = ZeltoSwitch_GetAttributeViBoolean(vi, names.c_str(), IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL,
                                                &value);
    });
    EXPECT_EQ(got, VI_SUCCESS) << lastError(vi).second;
    EXPECT_EQ(value, VI_FALSE);
    EXPECT_LT(getting, 2.0) << "a getter of 10,000 names";
    // A setter writes every item, each found again by the core.
    const double setting = secondsOf([&] {
        set = ZeltoSwitch_SetAttributeViBoolean(vi, names.c_str(), IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL,
                                                VI_TRUE);
    });
    EXPECT_EQ(set, VI_SUCCESS) << lastError(vi).second;
    EXPECT_LT(setting, 2.0) << "a setter of 10,000 names";
    for (const char* name : {"1!CH10", "1!ch100000", "1!Ch50000"}) {
        value = VI_FALSE;
        EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, name, IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, &value),
                  VI_SUCCESS);
        EXPECT_EQ(value, VI_TRUE) << name;
    }

    // An unknown name last of 10,000 fails as it fails alone, and nothing is written.
    ASSERT_NE(ZeltoSwitch_GetAttributeViBoolean(vi, "1!CH100001", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              VI_SUCCESS);
    const auto alone = lastError(vi);
    EXPECT_FALSE(alone.second.empty());
    // A selector has at most 10,000 paths: the first names make room for the others.
    const std::string withUnknown = names.substr(names.find(',') + 1) + ",1!CH100001";
    const std::string writing = "1!CH5," + withUnknown.substr(withUnknown.find(',') + 1);
    const double failing = secondsOf([&] {
        got = ZeltoSwitch_GetAttributeViBoolean(vi, withUnknown.c_str(), IVISWTCH_ATTR_IS_SOURCE_CHANNEL,
                                                &value);
        set = ZeltoSwitch_SetAttributeViBoolean(vi, writing.c_str(), IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL,
                                                VI_TRUE);
    });
    EXPECT_EQ(got, alone.first);
    EXPECT_EQ(set, alone.first);
    EXPECT_EQ(lastError(vi), alone);
    EXPECT_LT(failing, 4.0) << "a getter and a setter of 10,000 names";
    value = VI_TRUE;
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "1!CH5", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, &value),
              VI_SUCCESS);
    EXPECT_EQ(value, VI_FALSE) << "no item is written before every name is found";

    // Names that differ in letter case only: the first channel in the driver's order answers.
    EXPECT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, "1!Dup", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, VI_TRUE),
              VI_SUCCESS);
    value = VI_FALSE;
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "1!DUP", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, &value),
              VI_SUCCESS);
    EXPECT_EQ(value, VI_TRUE);
}

} // namespace
