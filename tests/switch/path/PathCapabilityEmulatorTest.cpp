// The path capability end to end against emulated cards on both transports: the coil words each
// card holds after every call, the calls that must send nothing, and the debounce wait and query.
#include <gtest/gtest.h>

#include <memory>

#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathMessages.h"
#include "switch/path/PathSessionSupport.h"

namespace {

enum class Transport { ObjectProtocol, Tarlo };

const std::string kMatrix = pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/matrix.dcf");

// One matrix card (rows R1, R2, columns C1 to C3, coil 3 x (row - 1) + column - 1) on the transport.
class PathCapabilityEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        if (GetParam() == Transport::ObjectProtocol) {
            http = std::make_unique<emulator::HttpEmulator>("127.0.0.1");
            httpCard = std::make_unique<pathtest::HttpSwitchCard>(*http, "slot1_2", kMatrix, "MTX-2X3");
            resource = "TCPIP0::" + http->host() + "::INSTR";
        } else {
            host = std::make_unique<emulator::TarloEmulator>("127.0.41.1");
            files.serve(*host);
            tarloCard = std::make_unique<pathtest::TarloSwitchCard>(*host, files, 3, kMatrix, "MTX-2X3");
            ASSERT_TRUE(host->start());
            resource = "TCPIP0::127.0.41.1::INSTR";
        }
        const Outcome opened = session.open(resource, "");
        ASSERT_EQ(opened.code, 0) << opened.text;
        ASSERT_EQ(session.model().modules.size(), 1u);
        ASSERT_EQ(session.model().modules[0].transport,
                  GetParam() == Transport::Tarlo ? kTransportTarlo : kTransportObjectProtocol);
        coils().clearWrites();
    }

    emulator::CoilCard& coils() { return httpCard ? httpCard->coils : tarloCard->coils; }
    std::vector<std::uint32_t> words() { return coils().words(); }
    LibSwitchPath& path() { return session.path(); }
    std::string q(const std::string& name) { return session.qualified(name); }

    std::unique_ptr<emulator::HttpEmulator> http;
    std::unique_ptr<pathtest::HttpSwitchCard> httpCard;
    std::unique_ptr<emulator::TarloEmulator> host;
    emulator::TarloFiles files;
    std::unique_ptr<pathtest::TarloSwitchCard> tarloCard;
    std::string resource;
    pathtest::PathSession session; // closed before the cards go
};

TEST_P(PathCapabilityEmulatorTest, EveryPathCallLeavesTheCardWithItsCoils) {
    const std::string r1c1 = q("R1") + "->" + q("C1");
    const struct {
        std::function<void()> call;
        std::uint32_t word;
    } steps[] = {
        {[&] { path().Connect("R1", "C1"); }, 0x01},
        {[&] { path().Connect("C3", "R2"); }, 0x21},
        {[&] { EXPECT_EQ(path().GetPath("C1", "R1"), r1c1); }, 0x21},
        {[&] { EXPECT_EQ(path().CanConnect("R1", "C1"), ZeltoSwitchPathExists); }, 0x21},
        {[&] { path().Disconnect("C1", "R1"); }, 0x20},
        {[&] { path().SetPath(q("R1") + "->" + q("C2")); }, 0x22},
        {[&] { path().DisconnectAll(); }, 0x00},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].call();
        EXPECT_EQ(words(), (std::vector<std::uint32_t>{steps[i].word})) << "after step " << i;
    }
}

TEST_P(PathCapabilityEmulatorTest, RefusedCallsSendNothing) {
    ASSERT_EQ(path().Connect("R1", "C1"), 0);
    coils().clearWrites();
    const struct {
        std::function<void()> call;
        std::uint32_t code;
    } refused[] = {
        {[&] { path().Connect("R1", "R1"); }, 0x80042015},
        {[&] { path().Connect("Q", "C2"); }, 0x80044406},
        {[&] { path().Disconnect("R2", "Z"); }, 0x80044407},
        {[&] { path().Disconnect("R2", "C2"); }, 0x80042008},
        {[&] { path().SetPath("R2->C1,C1->C2"); }, 0x8004200A},
        {[&] { path().WaitForDebounce(60001); }, 0x80047010},
        {[&] { path().WaitForDebounce(-1); }, 0x80047010},
    };
    for (const auto& r : refused)
        EXPECT_EQ(outcomeOf(r.call).code, errorCode(r.code));
    session.model().relayLevelMode = true;
    EXPECT_EQ(outcomeOf([&] { path().DisconnectAll(); }).code, errorCode(0x80044420));

    EXPECT_TRUE(coils().writes().empty());
    EXPECT_EQ(coils().debounceWaits(), 0);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x01}));
}

TEST_P(PathCapabilityEmulatorTest, SettledCardEndsTheWaitAtOnce) {
    EXPECT_EQ(path().WaitForDebounce(1000), 0);
    bool settled = false;
    EXPECT_EQ(path().get_IsDebounced(settled), 0);
    EXPECT_TRUE(settled);
}

TEST_P(PathCapabilityEmulatorTest, UnsettledCardRunsOutOfTime) {
    if (httpCard) {
        httpCard->settled->store(false);
    } else {
        tarloCard->coils.setDebounce(0, false);
        tarloCard->settled->store(false);
    }
    const Outcome waited = outcomeOf([&] { path().WaitForDebounce(5); });
    EXPECT_EQ(waited.code, kPathMaxTimeExceeded);
    EXPECT_EQ(waited.text, "Maximum time exceeded before the operation completed.");
    bool settled = true;
    EXPECT_EQ(path().get_IsDebounced(settled), 0);
    EXPECT_FALSE(settled);
}

// An object-protocol card is asked again after each 1 ms sleep; a Tarlo card gets the time limit and
// waits itself.
TEST_P(PathCapabilityEmulatorTest, EachCardWaitsAsItCan) {
    if (httpCard) {
        auto reads = std::make_shared<int>(0);
        httpCard->card.onGet(
            "switch/is_debounced", [reads](emulator::HttpCard&, const emulator::HttpRequest&) {
                emulator::HttpReply reply = emulator::HttpReply::withValue(jboe::Object(++*reads >= 3));
                reply.headers.emplace_back("Cache-Control", "no-cache");
                return reply;
            });
        EXPECT_EQ(path().WaitForDebounce(1000), 0);
        EXPECT_EQ(*reads, 3);
    } else {
        host->clearLog();
        EXPECT_EQ(path().WaitForDebounce(1234), 0);
        std::vector<std::vector<std::uint8_t>> waits;
        for (const auto& r : host->log())
            if (r.code == 0x10004) waits.push_back(r.payload);
        EXPECT_EQ(waits, (std::vector<std::vector<std::uint8_t>>{{0x00, 0x00, 0x04, 0xD2}}));
    }
}

TEST_P(PathCapabilityEmulatorTest, CardFailureEndsTheWait) {
    Outcome failed;
    if (httpCard) {
        httpCard->card.onGet("switch/is_debounced", [](emulator::HttpCard&, const emulator::HttpRequest&) {
            return emulator::HttpReply::withValue(jboe::Object(std::int64_t{1}));
        });
        failed = outcomeOf([&] { path().WaitForDebounce(10); });
        EXPECT_EQ(failed.code, errorCode(0x80044000)) << "not a boolean";
        bool settled = false;
        EXPECT_EQ(outcomeOf([&] { path().get_IsDebounced(settled); }).code, errorCode(0x80044000));
    } else {
        tarloCard->coils.setDebounce(errorCode(0x80018018), true);
        failed = outcomeOf([&] { path().WaitForDebounce(10); });
        EXPECT_EQ(failed.code, errorCode(0x80018018)) << "the card's status";
    }
    EXPECT_FALSE(failed.text.empty());
    EXPECT_EQ(failed.text.find("(undefined error)"), std::string::npos) << failed.text;
}

INSTANTIATE_TEST_SUITE_P(Transports, PathCapabilityEmulatorTest,
                         ::testing::Values(Transport::ObjectProtocol, Transport::Tarlo),
                         [](const auto& info) {
                             return info.param == Transport::Tarlo ? std::string("Tarlo")
                                                                   : std::string("ObjectProtocol");
                         });

} // namespace
