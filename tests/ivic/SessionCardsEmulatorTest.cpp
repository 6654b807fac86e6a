// The cards the card-emulator program serves, played as cards play: a scan list advances one entry
// per trigger in every scan mode, a scan's closings count on the relays' odometers, and the card
// self-test passes, or fails where the card is made to fail it; over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZeltoSwitch.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "ivic/SessionCardsFixture.h"
#include "link/tarlo/TarloWire.h"

namespace {

using sessioncards::Form;
using sessioncards::lastError;

// One test mux (relays K1 to K4 on bits 0 to 3 of coil word 0) served as the program serves it.
class SessionCardsEmulatorTest : public sessioncards::SessionCardsFixture {
protected:
    void serve(std::optional<std::string> selfTestFailure = std::nullopt) {
        SessionCardsFixture::serve("mux.dcf", std::move(selfTestFailure));
    }

    // The card's closed relays K1 to K4 as bits 0 to 3.
    std::uint32_t closed() { return coils().words().at(0) & 0xF; }
    // A software-triggered list COM->CH1;COM->CH2;... of `entries` entries, started.
    void startList(int entries, ViInt32 mode, ViInt32 advancedOutput = 0) {
        std::string list;
        for (int k = 1; k <= entries; ++k)
            list += (k > 1 ? ";" : "") + name("COM") + "->" + name("CH" + std::to_string(k));
        ASSERT_EQ(ZeltoSwitch_ConfigureScanListEx(vi, list.c_str(), mode), VI_SUCCESS) << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_ConfigureScanTriggerEx(vi, 0.0, ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC,
                                                     advancedOutput),
                  VI_SUCCESS)
            << lastError(vi);
        ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS) << lastError(vi);
    }
    void trigger() { ASSERT_EQ(ZeltoSwitch_SendSoftwareTrigger(vi), VI_SUCCESS) << lastError(vi); }
    std::int64_t odometer(const std::string& relay) {
        ViInt32 count = -1, actual = 0;
        EXPECT_EQ(ZeltoSwitch_GetOdometers(vi, name(relay).c_str(), 1, &count, &actual), VI_SUCCESS)
            << lastError(vi);
        return count;
    }
};

// The relays closed while the card holds after each trigger of a three-entry list (K1, K2, K3 for
// the entries' channels CH1, CH2, CH3).
struct ModeCase {
    const char* name;
    ViInt32 mode;
    std::vector<std::uint32_t> held; // after trigger 1, 2, 3
    std::uint32_t atEnd;             // once the scan has ended
};

const ModeCase kModes[] = {
    {"BreakBeforeMake", ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE, {0b001, 0b010, 0b100}, 0},
    {"BreakAfterMake", ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE, {0b001, 0b010, 0b100}, 0b100},
    {"None", ZELTOSWITCH_VAL_SCAN_MODE_NONE, {0b001, 0b011, 0b111}, 0b111},
};

// One entry per trigger: a break mode holds exactly the entry's relays until the next trigger,
// None keeps what the earlier entries made, and the list ends with its last entry's trigger (the
// last entry's release, in BreakBeforeMake, runs as it ends).
TEST_P(SessionCardsEmulatorTest, AListAdvancesOneEntryPerTriggerInEveryMode) {
    serve();
    if (HasFatalFailure()) return;
    for (const ModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        startList(3, mode.mode, ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL);
        if (HasFatalFailure()) return;
        const int outputsBefore = scan().advancedOutputs();
        for (std::size_t k = 0; k < mode.held.size(); ++k) {
            SCOPED_TRACE("trigger " + std::to_string(k + 1));
            ASSERT_TRUE(scanning());
            trigger();
            if (HasFatalFailure()) return;
            ASSERT_EQ(scan().advances().size(), k + 1);
            EXPECT_EQ(scan().advances().back().at(0) & 0xF, mode.held[k]);
            if (k + 1 < mode.held.size()) {
                EXPECT_EQ(closed(), mode.held[k]) << "held until the next trigger";
            }
        }
        EXPECT_FALSE(scanning()) << "three entries, three triggers";
        EXPECT_EQ(closed(), mode.atEnd);
        EXPECT_EQ(scan().advancedOutputs() - outputsBefore, 3) << "the advanced output at every entry";
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
    }
}

TEST_P(SessionCardsEmulatorTest, ATwoEntryListEndsAfterTwoTriggers) {
    serve();
    if (HasFatalFailure()) return;
    for (const ModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        startList(2, mode.mode);
        if (HasFatalFailure()) return;
        int triggers = 0;
        for (; triggers < 5 && scanning(); ++triggers)
            trigger();
        EXPECT_EQ(triggers, 2);
        EXPECT_EQ(scan().advancedOutputs(), 0) << "no advanced output set";
        ASSERT_EQ(ZeltoSwitch_DisconnectAll(vi), VI_SUCCESS) << lastError(vi);
    }
}

// The relays a scan closes count on their odometers, read in the same session and in a new one.
TEST_P(SessionCardsEmulatorTest, AScansClosingsRaiseTheOdometers) {
    serve();
    if (HasFatalFailure()) return;
    const std::vector<std::string> relays{"K1", "K2", "K3"};
    for (const std::string& relay : relays)
        EXPECT_EQ(odometer(relay), 0) << relay;
    startList(3, ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE);
    if (HasFatalFailure()) return;
    for (int k = 0; k < 3; ++k)
        trigger();
    ASSERT_FALSE(scanning());
    for (const std::string& relay : relays)
        EXPECT_EQ(odometer(relay), 1) << relay << ", same session";
    EXPECT_EQ(odometer("K4"), 0);
    close();
    open();
    if (HasFatalFailure()) return;
    for (const std::string& relay : relays)
        EXPECT_EQ(odometer(relay), 1) << relay << ", new session";
}

// A card passes its self-test unless it is made to fail it; the card self-test's own functions
// (object-protocol cards only) read its state before and after its start, and its report.
struct SelfTestCase {
    const char* name;
    std::optional<std::string> failure;
    ViInt16 result;     // of ZeltoSwitch_self_test, narrowed to 16 bits
    const char* words;  // found in its message, in the card's message and its report
    ViInt32 cardStatus; // after SelfTestInitiate
};

const SelfTestCase kSelfTests[] = {
    {"Passing", std::nullopt, 0, "Self Test Passed", ZELTOSWITCH_VAL_SELF_TEST_STATUS_SUCCESS},
    {"Failing", "relay K2 does not close", static_cast<ViInt16>(0x80044451), "relay K2 does not close",
     ZELTOSWITCH_VAL_SELF_TEST_STATUS_FAILED},
};

TEST_P(SessionCardsEmulatorTest, TheSelfTestPassesOrFailsAsTheCardIsMade) {
    for (const SelfTestCase& c : kSelfTests) {
        SCOPED_TRACE(c.name);
        serve(c.failure);
        if (HasFatalFailure()) return;
        if (!GetParam().tarlo) {
            ViInt32 status = -1;
            char text[256] = "";
            ASSERT_EQ(ZeltoSwitch_SelfTestGetStatus(vi, &status, sizeof text, text), VI_SUCCESS)
                << lastError(vi);
            EXPECT_EQ(status, ZELTOSWITCH_VAL_SELF_TEST_STATUS_NOT_STARTED);
            ASSERT_EQ(ZeltoSwitch_SelfTestInitiate(vi), VI_SUCCESS) << lastError(vi);
            ASSERT_EQ(ZeltoSwitch_SelfTestGetStatus(vi, &status, sizeof text, text), VI_SUCCESS)
                << lastError(vi);
            EXPECT_EQ(status, c.cardStatus);
            EXPECT_NE(std::string(text).find("\"101\""), std::string::npos) << text;
            EXPECT_NE(std::string(text).find(c.words), std::string::npos) << text;
            ASSERT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", ZELTOSWITCH_ATTR_SELF_TEST_REPORT, sizeof text,
                                                       text),
                      VI_SUCCESS)
                << lastError(vi);
            EXPECT_NE(std::string(text).find(c.failure ? c.words : "passed"), std::string::npos) << text;
        }
        ViInt16 result = -1;
        char message[256] = "";
        ASSERT_EQ(ZeltoSwitch_self_test(vi, &result, message), VI_SUCCESS) << lastError(vi);
        EXPECT_EQ(result, c.result);
        EXPECT_NE(std::string(message).find(c.words), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SessionCardsEmulatorTest,
                         ::testing::Values(Form{"ObjectProtocol", false, ""},
                                           Form{"Tarlo", true, "127.0.83.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client of the Tarlo host that sends identify requests as fast as it can and never reads a
// reply, until the host closes it or its time is up.
class UnreadingClient {
public:
    UnreadingClient(const std::string& address, std::chrono::milliseconds duration) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096; // fills at once
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(tarlo_wire::kDefaultPort);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        thread_ = std::thread([this, until = std::chrono::steady_clock::now() + duration] { flood(until); });
    }
    ~UnreadingClient() {
        finish();
        ::close(fd_); // also what would free a host stuck sending to it
    }
    // Waits until the client has stopped sending.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    bool connected() const { return connected_; }
    bool closedByHost() { return closedByHost_; }

private:
    void flood(std::chrono::steady_clock::time_point until) {
        for (int frame = 0; connected_ && std::chrono::steady_clock::now() < until; ++frame) {
            const std::uint16_t tag = tarlo_wire::tagOf(frame);
            const std::uint32_t code = tarlo_wire::kIdentifyCommand;
            const std::uint8_t request[] = {tarlo_wire::kMarker,
                                            3,
                                            0,
                                            tarlo_wire::kCommandHeaderBytes,
                                            std::uint8_t(tag >> 8),
                                            std::uint8_t(tag),
                                            0,
                                            0,
                                            std::uint8_t(code >> 24),
                                            std::uint8_t(code >> 16),
                                            std::uint8_t(code >> 8),
                                            std::uint8_t(code)};
            std::size_t sent = 0;
            while (sent < sizeof request && std::chrono::steady_clock::now() < until) {
                const ssize_t n =
                    ::send(fd_, request + sent, sizeof request - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } else if (n < 0 && errno != EINTR) {
                    closedByHost_ = true;
                    return;
                }
            }
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> closedByHost_{false};
    std::thread thread_;
};

// A client that does not read its replies holds up no other session: each call of a session beside
// it answers at once, the host closes the client once its replies pile up, and a new session opens.
TEST(TarloHostEmulatorTest, AClientThatReadsNoRepliesHoldsUpNoOtherSession) {
    using namespace std::chrono;
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    const std::string address = "127.0.83.2";
    emulator::TarloEmulator host(address);
    host.limitQueuedReplies(64 * 1024);
    emulator::TarloSessionCards cards(host);
    cards.add({3, loadingtest::testDefinition("mux.dcf")});
    ASSERT_TRUE(host.start());
    std::string resource = "TCPIP0::" + address + "::INSTR";
    // A stuck host shows as a call that fails after this time-out, not one that waits 25 s.
    const std::string options = "DriverSetup=LurakTimeout=2000";
    ViSession vi = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, options.c_str(), &vi),
              VI_SUCCESS)
        << lastError(VI_NULL);

    nanoseconds longest{0};
    int calls = 0;
    {
        // The calls go on for two seconds at least, and until the host has closed the client (on a
        // loaded machine its replies may take longer to outgrow the buffers), twenty at most.
        const milliseconds longestRun{20000};
        UnreadingClient client(address, longestRun);
        ASSERT_TRUE(client.connected());
        const auto start = steady_clock::now();
        const auto going = [&] {
            const auto now = steady_clock::now();
            return now < start + seconds(2) || (!client.closedByHost() && now < start + longestRun);
        };
        for (bool make = true; going(); make = !make, ++calls) {
            const auto begin = steady_clock::now();
            const ViStatus status = make ? ZeltoSwitch_Connect(vi, "3!COM", "3!CH1")
                                         : ZeltoSwitch_Disconnect(vi, "3!COM", "3!CH1");
            longest = std::max(longest, steady_clock::now() - begin);
            ASSERT_EQ(status, VI_SUCCESS) << "call " << calls << ": " << lastError(vi);
        }
        client.finish();
        EXPECT_TRUE(client.closedByHost()) << "its replies outgrew the queue";
    }
    EXPECT_LT(longest, seconds(1)) << "the longest of " << calls << " calls";
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    vi = VI_NULL;
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, options.c_str(), &vi),
              VI_SUCCESS)
        << "a fresh session: " << lastError(VI_NULL);
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
}

} // namespace
