// A short traced session: every call is one "Method" record, a class call holding its product call.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "driver/DriverFixture.h"

using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

TEST_F(DriverFixture, ShortSessionIsTraced) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("drvtrace-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // TraceName carries no extension; the trace is read back from run.xml below.
    const std::string options =
        "Simulate=true, DriverSetup=Trace=true, TraceName=" + (folder / "run").string() + ", slots=(1=mux)";
    ASSERT_EQ(open(options.c_str()), S_OK) << TakeErrorInfo().description;
    CComPtr<IIviSwtchPath> path;
    ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Path(&path), S_OK);
    EXPECT_EQ(path->Connect(CComBSTR{std::string_view("COM")}, CComBSTR{std::string_view("CH1")}), S_OK);
    // Close comes before the file is read, so its own record is in the trace as well.
    EXPECT_EQ(root()->Close(), S_OK);

    std::ifstream in(folder / "run.xml", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string trace = all.str();
    // The whole trace is already in memory, so the folder can go before the checks.
    fs::remove_all(folder);
    const auto classCall = trace.find("IIviSwtchPath");
    // The search starts at the class record, so a product call found earlier does not count; if
    // the class record is absent, this gives npos too.
    const auto productCall = trace.find("IZeltoSwitchPath", classCall);
    EXPECT_NE(classCall, std::string::npos) << trace;
    EXPECT_NE(productCall, std::string::npos) << "the product call inside the class call";
    EXPECT_NE(trace.find("Close"), std::string::npos);
    EXPECT_NE(trace.find("COM"), std::string::npos) << "the traced channel argument";
}
