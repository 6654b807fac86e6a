// A driver object whose client forgets Close: its last release ends the session as Close would and
// frees the object tree; a channel the client still holds answers as not initialised from then on.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "driver/DriverFixture.h"
#include "platform/ComModule.h"

using drvtest::bstr;
using fwtest::TakeErrorInfo;

TEST(ZeltoSwitchLifetimeTest, LastReleaseWithoutCloseEndsTheSessionAndFreesTheTree) {
    namespace fs = std::filesystem;
    ::setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
    const fs::path folder = fs::temp_directory_path() / ("drvlife-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const LONG objectsBefore = comModuleLockCount();

    CComObject<ZeltoSwitch>* driver = nullptr;
    ASSERT_EQ(CComObject<ZeltoSwitch>::CreateInstance(&driver), S_OK);
    driver->AddRef();
    const std::string options =
        "Simulate=true, DriverSetup=Trace=true, TraceName=" + (folder / "run").string() +
        ", slots=(1=attenpio)";
    ASSERT_EQ(static_cast<IZeltoSwitch*>(driver)->Initialize(bstr("sim"), VARIANT_FALSE, VARIANT_FALSE,
                                                             CComBSTR{std::string_view(options)}),
              S_OK)
        << TakeErrorInfo().description;
    IZeltoSwitchChannel* channel = nullptr;
    {
        CComPtr<IZeltoSwitchChannels> channels;
        ASSERT_EQ(static_cast<IZeltoSwitch*>(driver)->get_Channels(&channels), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(channels->get_Name(1, &name), S_OK);
        ASSERT_EQ(channels->get_Item(name, &channel), S_OK);
        SysFreeString(name);
    }
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(channel->get_IsSourceChannel(&flag), S_OK);

    // The client's last reference goes: nothing of the tree keeps the driver alive.
    EXPECT_EQ(driver->Release(), 0u);
    EXPECT_EQ(comModuleLockCount(), objectsBefore + 1) << "only the held channel is left";
    EXPECT_EQ(channel->get_IsSourceChannel(&flag), static_cast<HRESULT>(0x8004701Du));
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: A connection to the instrument has not been established.");
    EXPECT_EQ(channel->Release(), 0u);
    EXPECT_EQ(comModuleLockCount(), objectsBefore);

    // The session ended as Close ends it: the trace file is complete.
    std::ifstream in(folder / "run.xml", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string trace = all.str();
    fs::remove_all(folder);
    const std::string end = "</TraceRecords>\r\n";
    ASSERT_GE(trace.size(), end.size()) << trace;
    EXPECT_EQ(trace.substr(trace.size() - end.size()), end) << trace;
}
