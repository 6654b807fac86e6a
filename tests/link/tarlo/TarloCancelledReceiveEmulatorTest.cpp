// A long wait for a reply that the card holds back, cancelled between the transport's polls: the
// cancelled thread leaves the connection, so that nothing is owed on it, and the client's next
// request goes over a new connection and gets its own answer at once, while the card would still
// hold the old one behind the held reply.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "emulator/TarloPayload.h"
#include "link/tarlo/TarloEmulatorSupport.h"
#include "platform/ThreadCancellation.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kHeld = 0x7FFF0101;
constexpr std::uint32_t kPrompt = 0x7FFF0102;
constexpr std::int32_t kPromptStatus = 7;

// Waits for the held reply inside a call's hold and a long wait, as the scan wait does.
void* awaitHeldReply(void* arg) {
    auto* client = static_cast<TarloClient*>(arg);
    CancellationHold hold;
    const cancellation::LongWait longWait;
    if (tarloSendCommand(client, 0, kHeld, "") < 0) return nullptr;
    int node = 0;
    std::int32_t status = 0;
    tarloReceiveReply(client, &node, ~kHeld, "%4", &status);
    return nullptr;
}

TEST(TarloCancelledReceiveEmulatorTest, TheConnectionGoesAndTheNextRequestOpensANewOne) {
    emulator::TarloEmulator host("127.0.68.1");
    host.setHook(1, kHeld, [](const emulator::TarloRequest&) {
        return emulator::TarloReply::held(std::chrono::steady_clock::now() + 60s,
                                          [](bool due) -> std::optional<emulator::TarloReply> {
                                              if (due) return emulator::TarloReply::status(0);
                                              return std::nullopt;
                                          });
    });
    host.setHook(1, kPrompt,
                 [](const emulator::TarloRequest&) { return emulator::TarloReply::status(kPromptStatus); });
    ASSERT_TRUE(host.start());
    TarloNodes nodes({"127.0.68.1 1"});
    ASSERT_EQ(nodes.create(), 0);

    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, awaitHeldReply, nodes.client), 0);
    std::this_thread::sleep_for(300ms); // the request is held on the card by now
    const auto cancelled = std::chrono::steady_clock::now();
    pthread_cancel(thread);
    void* result = nullptr;
    pthread_join(thread, &result);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1500ms) << "the cancel acted at the next poll";

    ASSERT_EQ(tarloSendCommand(nodes.client, 0, kPrompt, ""), 0);
    int node = 0;
    std::int32_t status = 0;
    EXPECT_EQ(tarloReceiveReply(nodes.client, &node, ~kPrompt, "%4", &status), 1);
    EXPECT_EQ(status, kPromptStatus) << "the request's own answer";
    EXPECT_EQ(host.connectionsAccepted(), 2) << "over a new connection";

    // The new connection carries the later requests as the first one did.
    status = 0;
    ASSERT_EQ(tarloSendCommand(nodes.client, 0, kPrompt, ""), 0);
    EXPECT_EQ(tarloReceiveReply(nodes.client, &node, ~kPrompt, "%4", &status), 1);
    EXPECT_EQ(status, kPromptStatus);
    EXPECT_EQ(host.connectionsAccepted(), 2);
    EXPECT_EQ(host.protocolErrors(), 0);
}

} // namespace
