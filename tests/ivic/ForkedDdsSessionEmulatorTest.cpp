// A forked child and DDS sessions: the DDS library cannot serve a child of a process that uses it,
// so while the parent holds a DDS session (idle or not) the child's own DDS open fails at once with
// the driver's error, never a hang, and the child's other sessions and the parent's DDS session go
// on. A child of a parent that has closed its DDS sessions opens one of its own on the node. The
// parent's DDS session is the parent's: the child's calls and close of it are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZeltoSwitch.h"
#include "dds/DdsNodeProcess.h"
#include "driver/module/DriverObjectMap.h"
#include "framework/module/CZeltoSwitchModule.h"
#include "support/FreshProcess.h"

namespace {

using namespace std::chrono_literals;

const std::string kNode = "127.0.174.1";

std::string ddsOptions() {
    return "Cache=false, DriverSetup=DDSControl=true,DDSNetworkInterface=" + ddstest::kLoopback +
           ",DDSDomainId=" + std::to_string(ddstest::testDomain());
}

std::string ddsResource() {
    return "TCPIP0::" + kNode + "::INSTR";
}

ViStatus openDds(ViSession& vi) {
    std::string resource = ddsResource();
    return ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, ddsOptions().c_str(), &vi);
}

bool answers(ViSession vi) {
    ViBoolean debounced = VI_FALSE;
    return ZeltoSwitch_IsDebounced(vi, &debounced) == VI_SUCCESS;
}

class ForkedDdsSessionEmulatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
        node = ddstest::startNode(kNode, {"slot1=mux.dcf"}).release();
    }
    static void TearDownTestSuite() {
        delete node;
        node = nullptr;
    }

    framework::CZeltoSwitchModule module_{driver::driverObjectMap()};
    ddstest::ShortWaits waits_;
    static inline emulator::DdsEmulatorProcess* node = nullptr;
};

TEST_F(ForkedDdsSessionEmulatorTest, AChildOfAParentHoldingADdsSessionIsRefusedAtOnce) {
    ViSession parents = VI_NULL;
    ASSERT_EQ(openDds(parents), VI_SUCCESS);
    ASSERT_TRUE(answers(parents));
    enum { kOpened = 10, kNotTheError, kSlow, kOwnSimulatedFailed };
    const int status = testsupport::statusOfForkedChild(
        [] {
            const auto started = std::chrono::steady_clock::now();
            ViSession vi = VI_NULL;
            const ViStatus opened = openDds(vi);
            const auto took = std::chrono::steady_clock::now() - started;
            if (opened == VI_SUCCESS) return static_cast<int>(kOpened);
            ViStatus code = 0;
            char text[512] = "";
            ZeltoSwitch_GetError(VI_NULL, &code, sizeof text, text);
            if (opened != static_cast<ViStatus>(0xBFFA51A0) || code != opened ||
                std::strcmp(text, "ZeltoSwitch: An internal error has occurred: DDS failed to initialize.") !=
                    0)
                return static_cast<int>(kNotTheError);
            if (took > 1s) return static_cast<int>(kSlow);
            ViSession own = VI_NULL;
            if (ZeltoSwitch_InitWithOptions(const_cast<char*>("SIM"), VI_FALSE, VI_FALSE,
                                            "Simulate=true, DriverSetup=slots=(1=mux)", &own) != VI_SUCCESS ||
                ZeltoSwitch_close(own) != VI_SUCCESS)
                return static_cast<int>(kOwnSimulatedFailed);
            return 0;
        },
        10s);
    EXPECT_EQ(status, 0) << "-1: the child hung; 10: it opened one; 11: another error; 12: refused slowly; "
                            "13: its simulated session failed";
    EXPECT_TRUE(answers(parents)) << "the parent's DDS session goes on";
    EXPECT_EQ(ZeltoSwitch_close(parents), VI_SUCCESS);
}

// A session belongs to the process that opened it: a child that calls the parent's DDS session,
// closes it, or does both and exits (its static objects destroyed) is refused at once with
// 0xBFFA1190 "Invalid session handle." and publishes nothing, and the parent's session answers
// after each child.
TEST_F(ForkedDdsSessionEmulatorTest, AChildIsRefusedTheParentsDdsSessionWhichGoesOnForTheParent) {
    ViSession parents = VI_NULL;
    ASSERT_EQ(openDds(parents), VI_SUCCESS);
    ASSERT_TRUE(answers(parents));
    enum ChildDoes { Calls, Closes, CallsClosesAndExits };
    auto refused = [](ViStatus status) {
        ViStatus code = 0;
        char text[256] = "";
        ZeltoSwitch_GetError(VI_NULL, &code, sizeof text, text);
        return status == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE && code == status &&
               std::strcmp(text, "Invalid session handle.") == 0;
    };
    std::string failures;
    for (int round = 0; round < 9; ++round) {
        const auto does = static_cast<ChildDoes>(round % 3);
        const int status = testsupport::statusOfForkedChild(
            [&] {
                ViBoolean debounced = VI_FALSE;
                if (does != Closes && !refused(ZeltoSwitch_IsDebounced(parents, &debounced))) return 10;
                if (does != Calls && !refused(ZeltoSwitch_close(parents))) return 11;
                if (does == CallsClosesAndExits) testsupport::exitChildWithItsStatics(0);
                return 0;
            },
            10s);
        if (status != 0)
            failures += "round " + std::to_string(round) + ": child " + std::to_string(status) + "\n";
        if (!answers(parents)) failures += "round " + std::to_string(round) + ": the parent's call failed\n";
    }
    EXPECT_TRUE(failures.empty()) << failures
                                  << "(child: -1 hung, 10 call not refused, 11 close not refused)";
    EXPECT_EQ(ZeltoSwitch_close(parents), VI_SUCCESS);
}

TEST_F(ForkedDdsSessionEmulatorTest, AChildOfAParentThatClosedItsDdsSessionsOpensItsOwn) {
    ViSession before = VI_NULL;
    ASSERT_EQ(openDds(before), VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_close(before), VI_SUCCESS);
    const int status = testsupport::statusOfForkedChild(
        [] {
            ViSession vi = VI_NULL;
            if (openDds(vi) != VI_SUCCESS) return 10;
            const bool used = answers(vi);
            return ZeltoSwitch_close(vi) == VI_SUCCESS && used ? 0 : 11;
        },
        30s);
    EXPECT_EQ(status, 0) << "-1: the child hung; 10: its open failed; 11: its session failed";
}

} // namespace
