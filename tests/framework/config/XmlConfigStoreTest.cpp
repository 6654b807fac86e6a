/*
 * Checks how a test driver takes its settings from an XML configuration store on disk. A folder
 * object points the registry at a temporary folder, a test writes the store file there or leaves
 * it out, and the driver, told to use the machine's store, is initialized and asked what it read.
 * The folder object must outlive those driver calls, because its destructor removes both the
 * registry value and the files. The cases cover a full store, stores nested up to and past the
 * depth limit, and files that hold no usable store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "framework/config/IviRoot.h"
#include "framework/config/XmlConfigStore.h"
#include "framework/support/ErrorInfoReader.h"
#include "framework/support/TestDriver.h"
#include "platform/Registry.h"

namespace {

using namespace fwtest;
namespace fs = std::filesystem;

// Points the machine's IVI root folder at a fresh folder for one test.
class IviRootFolder {
public:
    // The process id keeps test programs that run side by side in separate folders. Within one
    // process the path repeats from test to test, so leftovers are removed before Data is created,
    // and two of these objects must not be alive together.
    IviRootFolder() : path_(fs::temp_directory_path() / ("fwivi-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_ / "Data");
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        const std::string value = path_.string();
        // REG_SZ data is stored with its terminating zero, so the byte count is the text length
        // plus one.
        RegSetValueExA(key, "IviStandardRootDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    ~IviRootFolder() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, KEY_ALL_ACCESS, &key) == 0) {
            RegDeleteValueA(key, "IviStandardRootDir");
            RegCloseKey(key);
        }
        fs::remove_all(path_);
    }
    void writeStore(const std::string& xml) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a driver reads it. A second call replaces the earlier store.
        std::ofstream(path_ / "Data" / "IviConfigurationStore.xml") << xml;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Model is set in the module and again in the session's driverSetup, with different texts, so a
// test can tell which source answered.
const char* const kStore = R"(<?xml version="1.0"?>
<IviConfigurationStore>
  <SoftwareModule name="TestDriver">
    <PhysicalName name="TestChannel!!ch1" value="Left"/>
    <DataComponent name="Configurable Initial Settings" type="Structure">
      <DataComponent name="Model" type="String" value="ModuleModel"/>
    </DataComponent>
  </SoftwareModule>
  <DriverSession name="Bench" softwareModule="TestDriver" simulate="true" cache="false" driverSetup="Model=FromSession">
    <HardwareAsset ioResourceDescriptor="TCPIP0::10.0.0.7::inst0::INSTR"/>
    <VirtualName name="Ch" mapTo="slot3_ch"><Range min="1" max="3" startingPhysicalIndex="10"/></VirtualName>
    <DataComponent name="Configurable Initial Settings" type="Structure">
      <DataComponent name="Fast" type="Boolean" value="true"/>
      <DataComponent name="Count" type="Integer" value="7"/>
    </DataComponent>
  </DriverSession>
</IviConfigurationStore>
)";

TEST(XmlConfigStoreTest, ReadsSessionsAndModulesFromTheFileUnderTheIviRoot) {
    IviRootFolder root;
    EXPECT_EQ(IviStandardRootDir(), root.path().string());
    root.writeStore(kStore);
    TestDriver* driver = CreateTestDriver();
    driver->machineStore = true;
    // The session says cache="false" and the option string says Cache=true; caching is expected to
    // be on, so the option wins. Simulate is not among the options and therefore comes from the
    // session.
    ASSERT_EQ(driver->InitializeConfiguration("Bench", "Cache=true"), S_OK);
    EXPECT_EQ(driver->LogicalName(), "Bench");
    EXPECT_EQ(driver->GetIoResourceDescriptor(), "TCPIP0::10.0.0.7::inst0::INSTR");
    EXPECT_TRUE(driver->IsSimulating());
    EXPECT_TRUE(driver->IsCacheEnabled());
    EXPECT_EQ(driver->ModelText(), "FromSession");
    // The range 1 to 3 starts at physical index 10, so CH3 becomes 10 + (3 - 1) = 12, appended to
    // slot3_ch. The name in the store is Ch, so the look-up has to ignore case.
    EXPECT_EQ(driver->GetPhysicalName("CH3"), "slot3_ch12");
    EXPECT_EQ(driver->GetVirtualName("TestChannel", "ch1"), "Left");
    bool fast = false;
    std::int32_t count = 0;
    EXPECT_TRUE(driver->GetConfigurableInitialSetting("fast", fast));
    EXPECT_TRUE(fast);
    EXPECT_TRUE(driver->GetConfigurableInitialSetting("count", count));
    EXPECT_EQ(count, 7);

    // A resource the store does not name reads the driver's own module.
    ASSERT_EQ(driver->InitializeConfiguration("TCPIP0::1.1.1.1::INSTR", ""), S_OK);
    EXPECT_EQ(driver->ModelText(), "ModuleModel");
    driver->Release();
}

// A store whose module settings hold `levels` structures, one inside the other.
std::string nestedStore(std::size_t levels, const std::string& head = "") {
    std::string xml = head + "<IviConfigurationStore><SoftwareModule name=\"TestDriver\">"
                             "<DataComponent name=\"Configurable Initial Settings\" type=\"Structure\">"
                             "<DataComponent name=\"Model\" type=\"String\" value=\"Deep\"/>";
    for (std::size_t i = 0; i < levels; ++i)
        xml += "<DataComponent name=\"s\" type=\"Structure\">";
    for (std::size_t i = 0; i < levels; ++i)
        xml += "</DataComponent>";
    return xml + "</DataComponent></SoftwareModule></IviConfigurationStore>";
}

// With or without a head before the root: a head must not hide the nesting from the check.
TEST(XmlConfigStoreTest, StoreNestedTooDeeplyIsRefusedBeforeParsingWithAnyHead) {
    IviRootFolder root;
    TestDriver* driver = CreateTestDriver();
    driver->machineStore = true;
    const std::string resource = "TCPIP0::1.1.1.1::INSTR";
    for (const char* head : {"", "<?p>", "<?xml version=\"1.0\">"}) {
        SCOPED_TRACE(head);
        // The store, its module and the settings take three levels of the bound.
        root.writeStore(nestedStore(kMaxConfigStoreDepth - 3, head));
        // With the bound at 256, as the message below gives it, 253 structures plus the three
        // outer levels reach it exactly and must still load; 254 make 257 and are refused.
        ASSERT_EQ(driver->Initialize(&resource, false, false, ""), S_OK);
        EXPECT_EQ(driver->ModelText(), "Deep");
        driver->Close();
        // One level more, or deep enough to overflow the parser's stack: Initialize fails with the
        // store's error and says why.
        for (std::size_t levels : {kMaxConfigStoreDepth - 2, std::size_t{40000}}) {
            SCOPED_TRACE(levels);
            root.writeStore(nestedStore(levels, head));
            // Clears the thread's pending error, so the description read below must come from this
            // Initialize.
            SetErrorInfo(0, nullptr);
            EXPECT_EQ(driver->Initialize(&resource, false, false, ""), static_cast<HRESULT>(0x8004705Cu));
            EXPECT_FALSE(driver->IsInitialized());
            EXPECT_EQ(TakeErrorInfo().description,
                      "ZeltoSwitch: Invalid file format.\r\nThe IVI Configuration Store " +
                          (root.path() / "Data" / "IviConfigurationStore.xml").string() +
                          " nests its elements deeper than 256 levels.");
        }
    }
    driver->Release();
}

TEST(XmlConfigStoreTest, MissingOrForeignFileMeansNoStore) {
    IviRootFolder root;
    TestDriver* driver = CreateTestDriver();
    driver->machineStore = true;
    // The null entry means no file at all. It has to come first, because a file written by a later
    // round stays in the folder.
    for (const char* content : {static_cast<const char*>(nullptr), "<Other/>", "not xml at all <"}) {
        if (content) root.writeStore(content);
        ASSERT_EQ(driver->InitializeConfiguration("Bench", "Simulate=true"), S_OK);
        EXPECT_EQ(driver->LogicalName(), "");
        // With no store to look the name up in, "Bench" is taken as the resource itself, and the
        // model falls back to the driver's default.
        EXPECT_EQ(driver->GetIoResourceDescriptor(), "Bench");
        EXPECT_EQ(driver->ModelText(), "DefaultModel");
    }
    driver->Release();
}

} // namespace
