// The card-emulator program as a user runs it: started with a definition file per slot, it prints
// the resource name, and a session opened there through the C functions connects, reads paths and
// relay states, identity and errors, and closes; the program then leaves on SIGTERM. It serves as
// cards do: many sessions opened at once, odometers that count, scans that run again.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/EmulatorProcess.h"
#include "framework/module/CZeltoSwitchModule.h"
#include "support/FreshProcess.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using namespace std::chrono_literals;

std::string lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    return text;
}

std::string output(const emulator::EmulatorProcess& program) {
    std::string out;
    for (const std::string& line : program.linesWith(""))
        out += line + "\n";
    return out;
}

struct ProgramForm {
    const char* name;
    bool tarlo;
    std::vector<std::string> cards; // SLOT=FILE arguments
    ViBoolean reset;
    const char* qualifier; // of the first card's names
    int address;           // each test of the form listens on 127.0.71.(address + its own offset)
};

void PrintTo(const ProgramForm& form, std::ostream* out) {
    *out << form.name;
}

class CardEmulatorProgramTest : public ::testing::TestWithParam<ProgramForm> {
protected:
    ~CardEmulatorProgramTest() override {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
    }

    // Starts the program on 127.0.71.(form's address + offset) and returns the resource it printed
    // ("" when it printed none).
    std::string start(int offset, const std::vector<std::string>& options = {}) {
        const ProgramForm& form = GetParam();
        std::vector<std::string> arguments{"--address", "127.0.71." + std::to_string(form.address + offset)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (form.tarlo) arguments.insert(arguments.begin(), "--tarlo");
        arguments.insert(arguments.end(), form.cards.begin(), form.cards.end());
        program.emplace(ZELTO_CARD_EMULATOR, arguments);
        const std::string prefix = "resource: ";
        std::string resource = program->waitForLine(prefix, 0, 10s);
        if (!resource.empty()) resource.erase(0, prefix.size());
        return resource;
    }

    void open(std::string resource, ViBoolean reset = VI_FALSE) {
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, reset, "", &vi), VI_SUCCESS)
            << resource << ": " << lastError(VI_NULL);
    }

    std::string name(const std::string& channel) const { return GetParam().qualifier + channel; }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::optional<emulator::EmulatorProcess> program; // stopped after the session closed
    ViSession vi = VI_NULL;
};

TEST_P(CardEmulatorProgramTest, ServesASessionOnThePrintedResource) {
    const ProgramForm& form = GetParam();
    const std::string resource = start(0);
    ASSERT_FALSE(resource.empty()) << output(*program);
    open(resource, form.reset);
    if (HasFatalFailure()) return;
    char text[256] = "";
    // Each card reports what its definition names, and a serial and firmware revision of its own.
    for (const auto& [identity, part] : {std::pair<ViAttr, std::string>{IVI_ATTR_INSTRUMENT_MODEL, "MUX-2W4"},
                                         {IVI_ATTR_INSTRUMENT_MANUFACTURER, "Test maker"},
                                         {ZELTOSWITCH_ATTR_SERIAL_NUMBER, "SN"},
                                         {IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, ""}}) {
        ASSERT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", identity, sizeof text, text), VI_SUCCESS)
            << identity << ": " << lastError(vi);
        EXPECT_NE(std::string(text).find(part), std::string::npos) << identity << ": " << text;
    }

    const std::string q = form.qualifier;
    ASSERT_EQ(ZeltoSwitch_Connect(vi, (q + "COM").c_str(), (q + "CH2").c_str()), VI_SUCCESS) << lastError(vi);
    ASSERT_EQ(ZeltoSwitch_GetPath(vi, (q + "COM").c_str(), (q + "CH2").c_str(), sizeof text, text),
              VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(std::string(text), q + "COM->" + q + "CH2");
    // The test card's relays have no read-back: their states are what the driver commanded.
    ViInt32 state = 0;
    for (const auto& [relay, expected] : {std::pair{"K2", ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED},
                                          std::pair{"K1", ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN}}) {
        ASSERT_EQ(ZeltoSwitch_GetRelayState(vi, (q + relay).c_str(), &state), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(state, expected) << relay;
    }
    ViInt32 code = -1;
    ASSERT_EQ(ZeltoSwitch_error_query(vi, &code, text), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(code, 0) << text;

    ASSERT_EQ(ZeltoSwitch_Disconnect(vi, (q + "COM").c_str(), (q + "CH2").c_str()), VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(ZeltoSwitch_GetPath(vi, (q + "COM").c_str(), (q + "CH2").c_str(), sizeof text, text),
              static_cast<ViStatus>(0xBFFA2008));
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    vi = VI_NULL;

    const int status = program->stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output(*program);
}

// Sessions of many threads opened at the same moment all open, as on a card: each session reads
// its definitions side by side with the others.
TEST_P(CardEmulatorProgramTest, ServesSixteenSessionsOpenedAtOnce) {
    const std::string resource = start(10);
    ASSERT_FALSE(resource.empty()) << output(*program);
    constexpr int kThreads = 16, kOpensEach = 3;
    std::latch go(kThreads);
    std::atomic<int> opened{0};
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<ViSession> sessions;
            std::string name = resource;
            go.arrive_and_wait();
            for (int i = 0; i < kOpensEach; ++i) {
                ViSession session = VI_NULL;
                const ViStatus status =
                    ZeltoSwitch_InitWithOptions(name.data(), VI_TRUE, VI_FALSE, "", &session);
                if (status == VI_SUCCESS) {
                    ++opened;
                    sessions.push_back(session);
                } else if (failures[t].empty()) {
                    failures[t] = lastError(VI_NULL);
                }
            }
            for (ViSession session : sessions)
                ZeltoSwitch_close(session);
        });
    for (auto& thread : threads)
        thread.join();
    std::string why;
    for (const std::string& failure : failures)
        if (!failure.empty()) why += failure + "\n";
    EXPECT_EQ(opened.load(), kThreads * kOpensEach) << why;
}

// A card counts every closing of a relay, and a count read with the default options (the response
// cache on) is the card's count of now, never one kept from an earlier read.
TEST_P(CardEmulatorProgramTest, OdometerCountsEachSwitchingWithTheDefaultOptions) {
    const std::string resource = start(20);
    ASSERT_FALSE(resource.empty()) << output(*program);
    open(resource);
    if (HasFatalFailure()) return;
    const std::string relay = name("K2");
    // The relays settle as a card's do.
    ViBoolean debounced = VI_FALSE;
    ASSERT_EQ(ZeltoSwitch_IsDebounced(vi, &debounced), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(debounced, VI_TRUE);
    ASSERT_EQ(ZeltoSwitch_WaitForDebounce(vi, 1000), VI_SUCCESS) << lastError(vi);
    for (ViInt32 switchings = 0; switchings <= 3; ++switchings) {
        if (switchings > 0) {
            ASSERT_EQ(ZeltoSwitch_Connect(vi, name("COM").c_str(), name("CH2").c_str()), VI_SUCCESS)
                << lastError(vi);
            ASSERT_EQ(ZeltoSwitch_Disconnect(vi, name("COM").c_str(), name("CH2").c_str()), VI_SUCCESS)
                << lastError(vi);
        }
        ViInt32 count = -1, actual = 0;
        ASSERT_EQ(ZeltoSwitch_GetOdometers(vi, relay.c_str(), 1, &count, &actual), VI_SUCCESS)
            << lastError(vi);
        EXPECT_EQ(actual, 1);
        EXPECT_EQ(count, switchings);
    }
}

// How a scan of each trigger input ends: by itself, by a software trigger per step, or (a line no
// one drives here) by an abort.
struct ScanTrigger {
    const char* name;
    ViInt32 input;
    bool classForm = false; // set through the class-compliant function, not the product's
};

// Two scans in a row, each with every trigger input the cards take, and the session goes on: the
// scan has ended, the cards' paths are free and a path connects.
TEST_P(CardEmulatorProgramTest, ScansRunEndAndRunAgainWithEveryTrigger) {
    const std::string resource = start(30);
    ASSERT_FALSE(resource.empty()) << output(*program);
    open(resource);
    if (HasFatalFailure()) return;
    const std::string list = name("COM") + "->" + name("CH1") + ";" + name("COM") + "->" + name("CH2");
    const ScanTrigger triggers[] = {{"ImmediateClassForm", ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE, true},
                                    {"Immediate", ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE},
                                    {"Software", ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC},
                                    {"External", ZELTOSWITCH_VAL_TRIGGER_INPUT_EXTERNAL},
                                    {"PXIStar", ZELTOSWITCH_VAL_TRIGGER_INPUT_PXI_STAR},
                                    {"PXI3", ZELTOSWITCH_VAL_TRIGGER_INPUT_PXI0 + 3}};
    for (const ScanTrigger& trigger : triggers)
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(std::string(trigger.name) + " scan " + std::to_string(run));
            // The product's forms take its own values: every input of the cards, the backplane lines
            // among them.
            ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list.c_str(),
                                                      ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE),
                      VI_SUCCESS)
                << lastError(vi);
            const auto configure =
                trigger.classForm ? ZeltoSwitch_ConfigureScanTrigger : ZeltoSwitch_ConfigureScanTriggerEx;
            ASSERT_EQ(configure(vi, 0.0, trigger.input, 0), VI_SUCCESS) << lastError(vi);
            ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
            ViBoolean scanning = VI_FALSE;
            if (trigger.input == ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC) {
                // A trigger moves the scan on; it ends within the steps of the list.
                int triggers = 0;
                for (; triggers < 8; ++triggers) {
                    ASSERT_EQ(ZeltoSwitch_IsScanning(vi, &scanning), VI_SUCCESS) << lastError(vi);
                    if (!scanning) break;
                    ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS)
                        << triggers << ": " << lastError(vi);
                }
                EXPECT_GT(triggers, 0);
                EXPECT_LT(triggers, 8);
            } else if (trigger.input != ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE) {
                ASSERT_EQ(ZeltoSwitch_IsScanning(vi, &scanning), VI_SUCCESS) << lastError(vi);
                EXPECT_EQ(scanning, VI_TRUE);
                ASSERT_EQ(ZeltoSwitch_AbortScan(vi), VI_SUCCESS) << lastError(vi);
            }
            // The wait needs the scan not yet seen ended, so not after the triggers' last look.
            if (trigger.input != ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC) {
                ASSERT_EQ(ZeltoSwitch_WaitForScanComplete(vi, 5000), VI_SUCCESS) << lastError(vi);
            }
            ASSERT_EQ(ZeltoSwitch_IsScanning(vi, &scanning), VI_SUCCESS) << lastError(vi);
            EXPECT_EQ(scanning, VI_FALSE);
            // Break before make leaves none of the scan's paths made.
            char text[256] = "";
            for (const char* channel : {"CH1", "CH2"})
                EXPECT_EQ(
                    ZeltoSwitch_GetPath(vi, name("COM").c_str(), name(channel).c_str(), sizeof text, text),
                    static_cast<ViStatus>(0xBFFA2008))
                    << channel << ": " << text;
        }
    ASSERT_EQ(ZeltoSwitch_Connect(vi, name("COM").c_str(), name("CH2").c_str()), VI_SUCCESS) << lastError(vi);
    ViInt32 state = 0;
    ASSERT_EQ(ZeltoSwitch_GetRelayState(vi, name("K2").c_str(), &state), VI_SUCCESS) << lastError(vi);
    EXPECT_EQ(state, ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED);
}

// Cards pass their self-test, but for the one the command line makes fail it.
TEST_P(CardEmulatorProgramTest, SelfTestFailsOnlyWhereTheCommandLineSaysSo) {
    const std::string slot =
        std::string(GetParam().qualifier).substr(0, std::string(GetParam().qualifier).size() - 1);
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "passing");
        std::vector<std::string> options;
        if (failing) options = {"--self-test-failure", slot + "=coil driver broken"};
        const std::string resource = start(failing ? 41 : 40, options);
        ASSERT_FALSE(resource.empty()) << output(*program);
        open(resource);
        if (HasFatalFailure()) return;
        ViInt16 result = -1;
        char message[256] = "";
        ASSERT_EQ(ZeltoSwitch_self_test(vi, &result, message), VI_SUCCESS) << lastError(vi);
        if (failing) {
            EXPECT_NE(result, 0);
            EXPECT_NE(std::string(message).find("Slot " + slot + ": coil driver broken"), std::string::npos)
                << message;
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_STREQ(message, "Self Test Passed");
        }
        EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
        vi = VI_NULL;
        program.reset();
    }
}

// A child forked while a thread of the parent is inside calls on a card's session opens, uses and
// closes a session of its own on that card: nothing the parent's links to the card held at the fork
// is left held in the child.
TEST_P(CardEmulatorProgramTest, AChildForkedBesideCardCallsOpensItsOwnSession) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a child that allocates may find the sanitizer's own allocation lock held";
#endif
    const std::string resource = start(40);
    ASSERT_FALSE(resource.empty()) << output(*program);
    open(resource);
    if (HasFatalFailure()) return;
    std::atomic<bool> stop{false};
    std::thread caller([&] {
        char text[256];
        while (!stop) {
            ZeltoSwitch_Connect(vi, name("COM").c_str(), name("CH2").c_str());
            ZeltoSwitch_GetPath(vi, name("COM").c_str(), name("CH2").c_str(), sizeof text, text);
            ZeltoSwitch_Disconnect(vi, name("COM").c_str(), name("CH2").c_str());
        }
    });
    enum { kOpenFailed = 10, kCallFailed, kCloseFailed };
    constexpr int kChildren = 20;
    std::string failures;
    for (int i = 0; i < kChildren; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 7))); // other points of the calls
        const int status = testsupport::statusOfForkedChild(
            [&] {
                std::string own = resource;
                ViSession session = VI_NULL;
                if (ZeltoSwitch_InitWithOptions(own.data(), VI_FALSE, VI_FALSE, "", &session) != VI_SUCCESS)
                    return static_cast<int>(kOpenFailed);
                const bool used =
                    ZeltoSwitch_Connect(session, name("COM").c_str(), name("CH1").c_str()) == VI_SUCCESS;
                if (ZeltoSwitch_close(session) != VI_SUCCESS) return static_cast<int>(kCloseFailed);
                return used ? 0 : static_cast<int>(kCallFailed);
            },
            std::chrono::seconds(20));
        if (status != 0) failures += "child " + std::to_string(i) + ": " + std::to_string(status) + "\n";
    }
    stop = true;
    caller.join();
    EXPECT_TRUE(failures.empty()) << failures
                                  << "(-1 hung, 10 open failed, 11 connect failed, 12 close failed)";
}

// A session belongs to the process that opened it. A child (of fork(), _Fork() or the bare system
// call, which run no fork handlers) that calls the parent's session, closes it, or does both and
// exits (its static objects destroyed) is refused at once with 0xBFFA1190 "Invalid session handle."
// and sends nothing on the parent's connection, so the parent's calls after each child and, in the
// second half of the rounds, during it (a thread of the parent calls throughout, so that children
// are forked in the middle of its calls) all succeed. The children made without the fork handlers
// come in the first half: they would find a lock of the C library's that the calling thread held
// at the fork held for good.
TEST_P(CardEmulatorProgramTest, AChildIsRefusedItsParentsSessionWhichGoesOnForTheParent) {
    const std::string resource = start(50);
    ASSERT_FALSE(resource.empty()) << output(*program);
    open(resource);
    if (HasFatalFailure()) return;
    enum ChildDoes { Calls, Closes, CallsClosesAndExits };
    enum { kNotRefused = 10, kWrongText, kCloseNotRefused, kCloseWrongText, kLockNotRefused };
    auto refused = [](ViStatus status) {
        return status == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE &&
               lastError(VI_NULL) == "Invalid session handle.";
    };
    auto child = [&](ChildDoes does) {
        if (does != Closes) {
            const ViStatus s = ZeltoSwitch_Connect(vi, name("COM").c_str(), name("CH1").c_str());
            if (s != ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE) return static_cast<int>(kNotRefused);
            if (!refused(s)) return static_cast<int>(kWrongText);
            ViBoolean hasLock = VI_FALSE;
            if (!refused(ZeltoSwitch_LockSession(vi, &hasLock))) return static_cast<int>(kLockNotRefused);
        }
        if (does != Calls) {
            const ViStatus s = ZeltoSwitch_close(vi);
            if (s != ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE) return static_cast<int>(kCloseNotRefused);
            if (!refused(s)) return static_cast<int>(kCloseWrongText);
        }
        if (does == CallsClosesAndExits) testsupport::exitChildWithItsStatics(0);
        return 0;
    };
    // The test's thread and the thread beside it each on a channel of its own.
    auto parentCall = [&](const char* channel) {
        char text[256];
        const std::string com = name("COM"), to = name(channel);
        ViStatus s = ZeltoSwitch_Connect(vi, com.c_str(), to.c_str());
        if (s == VI_SUCCESS) s = ZeltoSwitch_GetPath(vi, com.c_str(), to.c_str(), sizeof text, text);
        if (s == VI_SUCCESS) s = ZeltoSwitch_Disconnect(vi, com.c_str(), to.c_str());
        return s == VI_SUCCESS ? std::string() : std::to_string(s) + " " + lastError(vi);
    };
    constexpr int kRounds = 100;
    std::atomic<bool> beside{false}, stop{false};
    std::atomic<int> besideCalls{0};
    std::string failures, besideFailure;
    std::thread caller([&] {
        while (!stop) {
            if (!beside) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            if (std::string failed = parentCall("CH2"); !failed.empty() && besideFailure.empty())
                besideFailure = failed;
            ++besideCalls;
        }
    });
    // A broken session fails every round after its first, each as slowly as a child that hangs:
    // three failed rounds tell it.
    int failedRounds = 0;
    for (int round = 0; round < kRounds && failedRounds < 3; ++round) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // A child that allocates may find the sanitizer's own allocation lock held by the caller.
#else
        beside = round >= kRounds / 2;
#endif
        const auto does = static_cast<ChildDoes>(round % 3);
        const testsupport::ChildMaker& maker =
            round < kRounds / 2
                ? testsupport::kChildMakers[(round / 3) % std::size(testsupport::kChildMakers)]
                : testsupport::kFork;
        const std::size_t failedBefore = failures.size();
        const int status = testsupport::statusOfForkedChild([&] { return child(does); }, 10s, maker);
        if (status != 0)
            failures += "round " + std::to_string(round) + ": child of " + maker.name + " " +
                        std::to_string(status) + "\n";
        if (std::string failed = parentCall("CH3"); !failed.empty())
            failures += "round " + std::to_string(round) + ": parent " + failed + "\n";
        if (failures.size() != failedBefore) ++failedRounds;
    }
    stop = true;
    caller.join();
    EXPECT_TRUE(failures.empty())
        << failures
        << "(child: -1 hung, 10 call not refused, 11 its text, 12 close not refused, "
           "13 its text, 14 LockSession not refused)";
    EXPECT_EQ(besideFailure, "");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_GT(besideCalls.load(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CardEmulatorProgramTest,
    ::testing::Values(
        // Two object-protocol cards in chassis 1, on an ephemeral port.
        ProgramForm{"ObjectProtocol",
                    false,
                    {"101=" + loadingtest::dataPath("mux.dcf"), "102=" + loadingtest::dataPath("matrix.dcf")},
                    VI_FALSE,
                    "101!",
                    1},
        // One Tarlo card at slot 3, opened with a reset of the cards.
        ProgramForm{"Tarlo", true, {"3=" + loadingtest::dataPath("mux.dcf")}, VI_TRUE, "3!", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A simulated session is its process's as a card's is: a child, however it was made, that calls it,
// closes it and exits is refused each time, and the parent's session answers and closes after it.
TEST(ParentsSimulatedSession, IsRefusedToTheChildAndGoesOnForTheParent) {
    setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 0);
    const framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    char resource[] = "sim";
    ViSession vi = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE,
                                          "Simulate=true, DriverSetup=slots=(1=mux)", &vi),
              VI_SUCCESS)
        << lastError(VI_NULL);
    for (const testsupport::ChildMaker& maker : testsupport::kChildMakers) {
        const int status = testsupport::statusOfForkedChild(
            [&] {
                ViInt32 mode = 0;
                if (ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &mode) !=
                        ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE ||
                    lastError(VI_NULL) != "Invalid session handle.")
                    return 10;
                if (ZeltoSwitch_close(vi) != ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE ||
                    lastError(VI_NULL) != "Invalid session handle.")
                    return 11;
                testsupport::exitChildWithItsStatics(0);
            },
            std::chrono::seconds(20), maker);
        EXPECT_EQ(status, 0) << maker.name << " (-1 hung, 10 call not refused, 11 close not refused)";
    }
    ViInt32 mode = -1;
    EXPECT_EQ(ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, 1), VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &mode), VI_SUCCESS)
        << lastError(vi);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS) << lastError(vi);
}

// Command lines that serve nothing end at once with a reason.
struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

// Files of the cases below, made once in a folder of this process's own.
std::filesystem::path caseFolder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("card-emulator-cases-" + std::to_string(::getpid()));
    return folder;
}

std::string caseFile(const std::string& name) {
    return (caseFolder() / name).string();
}

// The test mux whose definition names one library.
void writeDefinitionNaming(const std::string& file, const std::string& library) {
    std::ifstream in(loadingtest::dataPath("mux.dcf"));
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string root = "<orvSwitch>";
    text.insert(text.find(root) + root.size(), "<libraries><library name=\"" + library + "\"/></libraries>");
    std::ofstream(caseFile(file)) << text;
}

class CardEmulatorProgramRefusalTest : public ::testing::TestWithParam<Refusal> {
protected:
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        fs::create_directories(caseFolder() / "cards");
        std::ofstream(caseFile("outside.dcf")) << "<orvSwitch/>";
        // Larger than any definition, yet it takes no room on the disk.
        std::ofstream(caseFile("huge.dcf")).close();
        fs::resize_file(caseFile("huge.dcf"), 64u << 20);
        writeDefinitionNaming("cards/above.dcf", "../outside.dcf");
        writeDefinitionNaming("cards/absolute.dcf", caseFile("outside.dcf"));
        writeDefinitionNaming("cards/linked.dcf", "link.dcf");
        writeDefinitionNaming("cards/inside.dcf", "parts/inner.dcf");
        fs::create_directories(caseFolder() / "cards/parts");
        std::ofstream(caseFile("cards/parts/inner.dcf")) << "<orvSwitch/>";
        std::error_code ignored;
        fs::remove(caseFolder() / "cards/link.dcf", ignored);
        fs::create_symlink(caseFolder() / "outside.dcf", caseFolder() / "cards/link.dcf");
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(caseFolder(), ignored);
    }
};

TEST_P(CardEmulatorProgramRefusalTest, EndsWithItsReason) {
    const Refusal& refusal = GetParam();
    emulator::EmulatorProcess program(ZELTO_CARD_EMULATOR, refusal.arguments, true);
    ASSERT_TRUE(program.waitForEnd(10s)) << output(program);
    const std::string reason = program.waitForLine("card-emulator: ", 0, 0s);
    EXPECT_NE(reason.find(refusal.reason), std::string::npos) << output(program);
    const int status = program.stop();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), refusal.exitStatus) << output(program);
    EXPECT_TRUE(program.linesWith("resource: ").empty()) << output(program);
}

// What the bounds leave: a library below the definition's own folder is served.
TEST_F(CardEmulatorProgramRefusalTest, ServesALibraryOfTheDefinitionsFolder) {
    emulator::EmulatorProcess program(
        ZELTO_CARD_EMULATOR, {"--tarlo", "--address", "127.0.71.9", "3=" + caseFile("cards/inside.dcf")},
        true);
    EXPECT_FALSE(program.waitForLine("resource: ", 0, 10s).empty()) << output(program);
    const int status = program.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output(program);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CardEmulatorProgramRefusalTest,
    ::testing::Values(
        Refusal{"NoCard", {"--address", "127.0.71.3"}, 2, "no card given"},
        Refusal{"SelfTestFailureOfNoCard",
                {"--self-test-failure", "7=broken", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "names slot 7, where no card is given"},
        Refusal{"SelfTestFailureWithoutText", {"--self-test-failure", "1"}, 2, "needs SLOT=TEXT"},
        Refusal{"DroppedQuestionOfNoCard",
                {"--drop-scanning-question", "7", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "--drop-scanning-question names slot 7, where no card is given"},
        Refusal{"DroppedQuestionWithoutSlot", {"--drop-scanning-question"}, 2, "needs SLOT"},
        Refusal{"DroppedQuestionOfNoNumber",
                {"--drop-scanning-question", "two", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "\"two\" is not a number"},
        Refusal{"RefusalOfNoCard",
                {"--refuse", "7=abort", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "--refuse names slot 7, where no card is given"},
        Refusal{"RefusalWithoutRequest",
                {"--refuse", "1", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "needs SLOT=abort, SLOT=clear, SLOT=start, SLOT=coils, SLOT=question or SLOT=trigger"},
        Refusal{"RefusalOfAnotherRequest",
                {"--refuse", "1=reset", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "\"reset\" is no request a card refuses here (abort, clear, start, coils, question or trigger)"},
        Refusal{"RefusalTwice",
                {"--refuse", "1=coils", "--refuse", "1=coils", "1=" + loadingtest::dataPath("mux.dcf")},
                2,
                "--refuse names coils of slot 1 twice"},
        Refusal{"SlotZero", {"100=" + loadingtest::dataPath("mux.dcf")}, 2, "names no slot"},
        Refusal{"TarloPort", {"--tarlo", "--port", "80", "3=" + loadingtest::dataPath("mux.dcf")}, 2, "7117"},
        Refusal{"TarloSlot",
                {"--tarlo", "--address", "127.0.71.4", "103=" + loadingtest::dataPath("mux.dcf")},
                1,
                "1 to 99"},
        Refusal{"MissingFile", {"1=" + loadingtest::dataPath("absent.dcf")}, 1, "cannot read"},
        Refusal{"Template", {"1=" + loadingtest::dataPath("template.dcf")}, 1, "template"},
        Refusal{"Malformed",
                {"1=" + loadingtest::dataPath("malformed/unclosed-tag.dcf")},
                1,
                "not a module definition"},
        Refusal{"SlotTwice",
                {"1=" + loadingtest::dataPath("mux.dcf"), "1=" + loadingtest::dataPath("matrix.dcf")},
                2,
                "slot number 1 is given twice"},
        Refusal{"TarloSlotTwice",
                {"--tarlo", "--address", "127.0.71.5", "3=" + loadingtest::dataPath("mux.dcf"),
                 "3=" + loadingtest::dataPath("mux.dcf")},
                2,
                "slot number 3 is given twice"},
        // The printed resource must be one the driver opens.
        Refusal{"Ipv6Address", {"--address", "::1", "1=" + loadingtest::dataPath("mux.dcf")}, 2, "IPv4"},
        Refusal{"HostName", {"--address", "localhost", "1=" + loadingtest::dataPath("mux.dcf")}, 2, "IPv4"},
        Refusal{"Device", {"1=/dev/zero"}, 2, "/dev/zero is not a regular file"},
        Refusal{"Folder", {"1=" + loadingtest::dataPath("malformed")}, 2, "is not a regular file"},
        Refusal{"TooLarge", {"1=" + caseFile("huge.dcf")}, 2, "too large for a module definition"},
        Refusal{"LibraryAbove",
                {"--tarlo", "--address", "127.0.71.6", "3=" + caseFile("cards/above.dcf")},
                2,
                "library \"../outside.dcf\" outside its own folder"},
        Refusal{"LibraryAbsolute",
                {"--tarlo", "--address", "127.0.71.7", "3=" + caseFile("cards/absolute.dcf")},
                2,
                "outside its own folder"},
        Refusal{"LibraryLinkedOut",
                {"--tarlo", "--address", "127.0.71.8", "3=" + caseFile("cards/linked.dcf")},
                2,
                "library \"link.dcf\" outside its own folder"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
