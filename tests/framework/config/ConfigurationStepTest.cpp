/*
 * Tests how the driver turns an in-memory configuration store, a resource name and an option
 * string into its settings, names and error codes. The fixture builds one session, "MySwitch",
 * with virtual names, initial settings and a software module, and hands the store to a fresh test
 * driver. Each test alters those shared objects or the driver's store as it needs, then calls
 * InitializeConfiguration and reads the result back through the driver. Changes must therefore
 * come before that call. An observer hooked into the store can make one chosen store call fail.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/config/MemoryConfigStore.h"
#include "framework/support/ErrorInfoReader.h"
#include "framework/support/TestDriver.h"

namespace {

using namespace fwtest;

// The value is passed as text whatever the type says, so "12" for an Integer or "true" for a
// Boolean is converted only when the driver reads it.
std::shared_ptr<MemoryDataComponent> component(std::string name, std::string type, std::string value) {
    auto c = std::make_shared<MemoryDataComponent>();
    c->name = std::move(name);
    c->type = std::move(type);
    c->value = std::move(value);
    return c;
}

// Wraps the components in the named structure in which the tests place initial settings, for a
// session's owner as well as for a module's.
std::shared_ptr<MemoryDataComponent> settings(std::vector<std::shared_ptr<MemoryDataComponent>> components) {
    auto s = component("Configurable Initial Settings", "Structure", "");
    s->structure = std::make_shared<MemoryStructure>();
    s->structure->components = std::move(components);
    return s;
}

// Fails one named store call and records every call it sees.
struct FailingCall : IStoreCallObserver {
    // While this names no call, the observer only records and every call gets S_OK.
    std::string failing;
    HRESULT code = static_cast<HRESULT>(0x80041F00u);
    std::set<std::string> seen;
    HRESULT OnCall(const char* call) override {
        // Recorded before the comparison, so the call that is made to fail is in the set too.
        seen.insert(call);
        return failing == call ? code : S_OK;
    }
};

class ConfigurationStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = CreateTestDriver();
        store = std::make_shared<MemoryConfigStore>();
        auto session = std::make_shared<MemoryDriverSession>();
        session->name = "MySwitch";
        session->simulate = true;
        session->cache = false;
        // Model here competes with the " Model " setting below, and TraceName shows that the setup
        // text itself was applied.
        session->driverSetup = "Model=SessionModel, TraceName=fromstore";
        session->hardwareAsset = std::make_shared<MemoryHardwareAsset>();
        session->hardwareAsset->ioResourceDescriptor = "TCPIP0::10.0.0.9::inst0::INSTR";
        auto ch = std::make_shared<MemoryVirtualName>();
        ch->name = "Ch";
        ch->mapTo = "slot3_ch";
        auto range = std::make_shared<MemoryVirtualRange>();
        range->min = 1;
        range->max = 3;
        // The physical index is startingPhysicalIndex plus the distance from min: ch1 gives
        // slot3_ch10 and ch3 gives 10 + (3 - 1), slot3_ch12.
        range->startingPhysicalIndex = 10;
        ch->ranges = {range};
        auto plain = std::make_shared<MemoryVirtualName>();
        plain->name = "Input";
        plain->mapTo = "ZeltoSwitchChannel!!102!R1";
        session->virtualNames = {ch, plain};
        // The blanks around " Model " are deliberate: the tests expect the setting to be found as
        // "model". Nested and Api have types that yield no setting but must not make the step
        // fail.
        session->owner.components = {
            settings({component(" Model ", "String", "SettingModel"), component("Count", "Integer", "12"),
                      component("Gain", "Real", "2.5"), component("Fast", "Boolean", "true"),
                      component("Nested", "Structure", ""), component("Api", "APIReference", "x")})};
        module = std::make_shared<MemorySoftwareModule>();
        module->name = "TestDriver";
        module->physicalNames = {{"TestChannel!!ch1", "Left"}, {"TestChannel!!ch2", "Right"}};
        session->softwareModule = module;
        store->sessions = {session};
        store->modules = {module};
        // The local variable hides the member of the same name, so this-> is needed; without it
        // the tests would find a null session.
        this->session = session;
        driver->store = store;
    }
    void TearDown() override { driver->Release(); }

    // A counted reference, given back with Release in TearDown rather than deleted.
    TestDriver* driver = nullptr;
    // The store and the fixture share these objects, so a test can change the session or module
    // after SetUp and the driver still sees it.
    std::shared_ptr<MemoryConfigStore> store;
    std::shared_ptr<MemoryDriverSession> session;
    std::shared_ptr<MemorySoftwareModule> module;
};

TEST_F(ConfigurationStepTest, LogicalSessionSuppliesAssetFlagsSetupNamesAndSettings) {
    ASSERT_EQ(driver->InitializeConfiguration("MySwitch", "Simulate=false"), S_OK);
    EXPECT_EQ(driver->LogicalName(), "MySwitch");
    EXPECT_EQ(driver->GetIoResourceDescriptor(), "TCPIP0::10.0.0.9::inst0::INSTR");
    EXPECT_FALSE(driver->IsSimulating()); // the option string wins over the session
    EXPECT_FALSE(driver->IsCacheEnabled());
    EXPECT_EQ(driver->GetInitialOptions().simulate, false);
    EXPECT_EQ(driver->DriverSetup(), "Model=SessionModel, TraceName=fromstore");
    EXPECT_EQ(driver->GetTraceSink()->TraceName, "fromstore");
    // The session's settings were read after its DriverSetup, so their model stands.
    EXPECT_EQ(driver->ModelText(), "SettingModel");

    struct Name {
        const char* virtualName;
        const char* physical;
    };
    // Lookup ignores case, ch4 lies past the range's max of 3 and comes back unchanged, and
    // "input" loses the part of its target up to "!!".
    for (Name n : {Name{"ch1", "slot3_ch10"},
                   {"CH2", "slot3_ch11"},
                   {"ch3", "slot3_ch12"},
                   {"ch4", "ch4"},
                   {"input", "102!R1"}}) {
        EXPECT_EQ(driver->GetPhysicalName(n.virtualName), n.physical) << n.virtualName;
    }
    // The reverse lookup answers in the session's own spelling, "Ch" followed by the index.
    EXPECT_EQ(driver->GetVirtualName("slot3_ch11"), "Ch2");
    // This form searches the module's physical names, joining type and name as "TestChannel!!ch2";
    // a name without an entry, such as ch9, is returned as it was given.
    EXPECT_EQ(driver->GetVirtualName("TestChannel", "ch2"), "Right");
    EXPECT_EQ(driver->GetVirtualName("TestChannel", "ch9"), "ch9");

    std::int32_t count = 0;
    double gain = 0;
    bool fast = false;
    std::string model;
    InitialSetting raw;
    EXPECT_TRUE(driver->GetConfigurableInitialSetting("COUNT", count));
    EXPECT_EQ(count, 12);
    EXPECT_TRUE(driver->GetConfigurableInitialSetting("gain", gain));
    EXPECT_EQ(gain, 2.5);
    EXPECT_TRUE(driver->GetConfigurableInitialSetting("fast", fast));
    EXPECT_TRUE(fast);
    ASSERT_TRUE(driver->GetConfigurableInitialSetting("fast", raw));
    EXPECT_EQ(std::get<std::int16_t>(raw), -1); // a boolean is kept as the 16-bit -1
    EXPECT_TRUE(driver->GetConfigurableInitialSetting("model", model));
    EXPECT_FALSE(driver->GetConfigurableInitialSetting("count", model)); // not text
    EXPECT_FALSE(driver->GetConfigurableInitialSetting("nested", raw));
    EXPECT_FALSE(driver->GetConfigurableInitialSetting("api", raw));
}

// Only the first "=" separates the option from its value, so the setup becomes "Model=Given". A
// model from the option string beats the SettingModel setting, whereas one from the session's own
// setup loses to it. Simulation still comes from the session, as the options don't mention it.
TEST_F(ConfigurationStepTest, OptionStringDriverSetupReplacesTheSessionsAndModelOverridesTheSetting) {
    ASSERT_EQ(driver->InitializeConfiguration("MySwitch", "DriverSetup=Model=Given"), S_OK);
    EXPECT_EQ(driver->DriverSetup(), "Model=Given");
    EXPECT_EQ(driver->ModelText(), "Given");
    EXPECT_TRUE(driver->IsSimulating());
}

TEST_F(ConfigurationStepTest, SessionWithoutAssetLeavesTheDescriptorEmpty) {
    session->hardwareAsset.reset();
    session->softwareModule.reset();
    // The lower-case name must still find the session: were it taken for a plain resource, the
    // descriptor would be "myswitch" and not empty.
    ASSERT_EQ(driver->InitializeConfiguration("myswitch", ""), S_OK);
    EXPECT_EQ(driver->GetIoResourceDescriptor(), "");
}

TEST_F(ConfigurationStepTest, ResourceThatIsNoSessionReadsTheDriversModule) {
    module->owner.components = {settings({component("Model", "String", "ModuleModel")})};
    ASSERT_EQ(driver->InitializeConfiguration("TCPIP0::1.2.3.4::INSTR", ""), S_OK);
    EXPECT_EQ(driver->LogicalName(), "");
    EXPECT_EQ(driver->GetIoResourceDescriptor(), "TCPIP0::1.2.3.4::INSTR");
    EXPECT_EQ(driver->ModelText(), "ModuleModel");
    EXPECT_EQ(driver->GetVirtualName("TestChannel", "ch1"), "Left");

    store->modules.clear();
    // Clears error information left on this thread, so that the description read below can only
    // stem from the next call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(driver->InitializeConfiguration("TCPIP0::1.2.3.4::INSTR", ""),
              static_cast<HRESULT>(0x80047000u));
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Unrecoverable failure.\r\nSoftware module could not be "
              "loaded from the IVI Configuration Store.");
}

TEST_F(ConfigurationStepTest, NoStoreUsesTheResourceAndTheDefaultModelWhenSimulating) {
    // Drops only the driver's reference; the fixture still holds the store.
    driver->store.reset();
    ASSERT_EQ(driver->InitializeConfiguration("R", "Simulate=true"), S_OK);
    EXPECT_EQ(driver->LogicalName(), "");
    EXPECT_EQ(driver->GetIoResourceDescriptor(), "R");
    EXPECT_EQ(driver->ModelText(), "DefaultModel");
}

// With max at the largest signed 32-bit value, a 32-bit counter stepped past max would overflow
// instead of ending the loop. The second index of the range maps to 0 + (2147483647 - 2147483646),
// slot3_ch1.
TEST_F(ConfigurationStepTest, RangeEndingAtTheLargestValueEnds) {
    auto range = session->virtualNames[0]->ranges[0];
    range->min = 2147483646;
    range->max = 2147483647;
    range->startingPhysicalIndex = 0;
    // A range whose min exceeds its max adds no names and is no error.
    auto empty = std::make_shared<MemoryVirtualRange>();
    empty->min = 5;
    empty->max = 4;
    session->virtualNames[0]->ranges.push_back(empty);
    ASSERT_EQ(driver->InitializeConfiguration("MySwitch", ""), S_OK);
    EXPECT_EQ(driver->GetPhysicalName("ch2147483647"), "slot3_ch1");
    EXPECT_EQ(driver->VirtualNames().size(), 3u); // two of the range and the plain name
}

TEST_F(ConfigurationStepTest, EveryFailingStoreCallEndsTheStepWithItsCode) {
    auto observer = std::make_shared<FailingCall>();
    store->Observe(observer);
    ASSERT_EQ(driver->InitializeConfiguration("MySwitch", ""), S_OK);
    // A copy, because the observer goes on recording during the loop; the list stays that of the
    // successful run.
    std::set<std::string> calls = observer->seen;
    // Calls whose failure only means "not there": the store lookups and the settings item.
    const std::set<std::string> lenient = {"Store.GetDriverSession", "Store.SoftwareModule",
                                           "DataComponents.Item"};
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        observer->failing = call;
        HRESULT hr = driver->InitializeConfiguration("MySwitch", "");
        if (lenient.count(call)) {
            // Depending on the call, the step goes on without the item or ends with the code for a
            // software module that could not be loaded.
            EXPECT_TRUE(SUCCEEDED(hr) || hr == static_cast<HRESULT>(0x80047000u));
        } else {
            EXPECT_EQ(hr, observer->code);
        }
    }
    // Keeps the loop from passing emptily should the observer stop seeing the store's calls.
    EXPECT_GE(calls.size(), 20u);
}

TEST_F(ConfigurationStepTest, ComponentWithoutItsTypedInterfaceEndsWithPointerError) {
    // Component 1 is "Count", whose type and value remain valid; only its typed interface is
    // withheld, which ends the whole step instead of skipping the setting.
    session->owner.components[0]->structure->components[1]->implementsType = false;
    EXPECT_EQ(driver->InitializeConfiguration("MySwitch", ""), E_POINTER);
}

} // namespace
