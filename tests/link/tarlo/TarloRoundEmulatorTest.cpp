// A Tarlo card that let one request go unanswered answers its next ones, whether the late reply
// comes or never does; and a round of one request to many nodes of one host reads every reply as it
// comes, so that a node that never answers hides no other node's answer on the shared connection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "emulator/TarloEmulator.h"
#include "link/tarlo/TarloEmulatorSupport.h"
#include "link/tarlo/TarloRound.h"

namespace {

using Clock = std::chrono::steady_clock;
using emulator::TarloEmulator;
using emulator::TarloReply;
using emulator::TarloRequest;

constexpr std::uint32_t kQuestion = 0x7FFF001A;
// What the client waits for a reply in these tests; a reply the client took for a late one would
// cost a later request this wait.
constexpr int kWaitMs = 400;
// The most a round or request that gets its answer may take on a loaded machine: well below the
// wait it would cost, were the answer taken for the late one.
constexpr auto kAnswered = std::chrono::milliseconds(kWaitMs - 100);

TarloReply identifyReply(std::int32_t classId) {
    const auto b = [&](int shift) { return static_cast<std::uint8_t>(classId >> shift); };
    return TarloReply({0, 0, 0, 0, b(24), b(16), b(8), b(0)});
}

struct Unanswered {
    const char* name;
    bool late; // the card answers the first request later (after the client gave up), or never
};

class TarloUnansweredRequestTest : public ::testing::TestWithParam<Unanswered> {};

// The card drops (or answers late) the first identify, then answers each with its own number.
TEST_P(TarloUnansweredRequestTest, TheCardAnswersItsNextThreeRequests) {
    TarloEmulator card("127.0.6.41");
    std::atomic<int> asked{0};
    const bool late = GetParam().late;
    card.setHook(3, kIdentify, [&asked, late](const TarloRequest&) {
        const int n = asked++;
        if (n > 0) return identifyReply(10 + n);
        if (!late) return TarloReply::none();
        return TarloReply::held(Clock::now() + std::chrono::milliseconds(2 * kWaitMs),
                                [](bool due) -> std::optional<TarloReply> {
                                    if (!due) return std::nullopt;
                                    return identifyReply(99);
                                });
    });
    ASSERT_TRUE(card.start());
    TarloNodes nodes({"127.0.6.41 3"});
    ASSERT_EQ(nodes.create(), 0);
    nodes.client->budget = tarloBudgetOfMs(kWaitMs);
    std::int32_t status = 0;
    std::int32_t classId = 0;
    EXPECT_EQ(identifyNode(nodes.client, 0, status, classId), TARLO_TIMEOUT);
    for (int next = 1; next <= 3; ++next) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(identifyNode(nodes.client, 0, status, classId), 2) << "request " << next;
        EXPECT_EQ(classId, 10 + next) << "request " << next;
        EXPECT_LT(Clock::now() - start, kAnswered) << "request " << next;
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, TarloUnansweredRequestTest,
                         ::testing::Values(Unanswered{"NeverAnswered", false},
                                           Unanswered{"AnsweredLate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Four nodes of one host, the first silent on the question: the others' answers are read while
// it is awaited, and the round ends with the wait.
TEST(TarloRoundEmulatorTest, ASilentNodeHidesNoOtherNodesAnswerOnTheSharedConnection) {
    TarloEmulator host("127.0.6.42");
    host.setHook(3, kQuestion, [](const TarloRequest&) { return TarloReply::none(); });
    for (int slot = 4; slot <= 6; ++slot)
        host.setHook(slot, kQuestion, [slot](const TarloRequest&) {
            return TarloReply({0, 0, 0, 0, static_cast<std::uint8_t>(slot % 2)});
        });
    ASSERT_TRUE(host.start());
    TarloNodes nodes({"127.0.6.42 3", "127.0.6.42 4", "127.0.6.42 5", "127.0.6.42 6"});
    ASSERT_EQ(nodes.create(), 0);
    ASSERT_EQ(nodes.client->connections.size(), 1u);
    nodes.client->budget = tarloBudgetOfMs(kWaitMs);
    std::vector<TarloRoundNode> round{{0}, {1}, {2}, {3}};
    const Clock::time_point start = Clock::now();
    tarloRound(nodes.client, kQuestion, "%4 %1", round);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3 * kWaitMs));
    EXPECT_EQ(round[0].result, TARLO_TIMEOUT);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(round[k].result, 2) << "node " << k;
        EXPECT_EQ(round[k].status, 0) << "node " << k;
        EXPECT_EQ(round[k].flag, (k + 3) % 2) << "node " << k;
    }
    // The silent node's next request costs no other node its answer either.
    host.setHook(3, kQuestion, [](const TarloRequest&) { return TarloReply({0, 0, 0, 0, 1}); });
    const Clock::time_point again = Clock::now();
    tarloRound(nodes.client, kQuestion, "%4 %1", round);
    EXPECT_LT(Clock::now() - again, kAnswered);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(round[k].result, 2) << "node " << k;
    EXPECT_EQ(round[0].flag, 1);
}

} // namespace
