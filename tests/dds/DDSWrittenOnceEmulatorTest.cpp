// A request is written once to each node, whatever the link meets while it awaits the reply: a node
// carries out every request it receives, and cannot tell a copy from a new one. Here the node hands
// out the next entry of an error queue on each read, so a copy would take an entry from the reads.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "dds/DDSClientManager.h"
#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSParticipant.h"
#include "dds/DdsNodeProcess.h"

namespace {

const std::string kNode = "127.0.77.50";
const std::string kNextEntry = kNode + "/card/slot1/common/error_queue/next_entry";

// What goes on in the same process while the first read awaits its reply.
struct Disturbance {
    const char* name;
    std::function<void()> run;
};

void PrintTo(const Disturbance& disturbance, std::ostream* out) {
    *out << disturbance.name;
}

class DDSWrittenOnceEmulatorTest : public ::testing::TestWithParam<Disturbance> {
protected:
    void SetUp() override {
        node = ddstest::startNode(kNode, {"slot1=mux.dcf"});
        link.resetNodes({kNode});
        ASSERT_EQ(link.nodes(), std::deque<std::string>{kNode});
        for (int code = 1; code <= 4; ++code)
            ASSERT_EQ(node->command("error-push slot1 " + std::to_string(code)), "ok");
        link.requestTimeoutSeconds = 10;
        node->clearLines();
    }
    std::int64_t nextEntry() {
        jboe::Object entry;
        link.getValue(kNextEntry, entry);
        return entry.at("error_code").asInt64();
    }

    ddstest::ShortWaits waits;
    FakeLinkCore core;
    std::unique_ptr<emulator::DdsEmulatorProcess> node;
    DDSClientManager link{&core, ddstest::kLoopback, ddstest::testDomain()};
};

TEST_P(DDSWrittenOnceEmulatorTest, ThreeReadsOfAnErrorQueueGiveItsFirstThreeEntries) {
    // The node answers the first read after a second, long enough for the link to meet new peers.
    ASSERT_EQ(node->command("fault late 1000"), "ok");
    std::vector<std::int64_t> entries;
    {
        std::jthread meanwhile(GetParam().run);
        entries.push_back(nextEntry());
    }
    ASSERT_EQ(node->command("fault none"), "ok");
    entries.push_back(nextEntry());
    entries.push_back(nextEntry());
    EXPECT_EQ(entries, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(node->lines("request R ").size(), 3u) << "the node received a request more than once";
}

INSTANTIATE_TEST_SUITE_P(
    Peers, DDSWrittenOnceEmulatorTest,
    ::testing::Values(Disturbance{"aSecondLinkOpens",
                                  [] {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                      FakeLinkCore core;
                                      DDSClientManager second(&core, ddstest::kLoopback,
                                                              ddstest::testDomain());
                                      std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                  }},
                      Disturbance{"anotherLinksEndpointsComeAndGo",
                                  [] {
                                      DDSParticipant participant(ddstest::testDomain(), ddstest::kLoopback);
                                      for (int i = 0; i < 10; ++i) {
                                          DDSConfigurationTopic endpoints(participant.participant());
                                          std::this_thread::sleep_for(std::chrono::milliseconds(40));
                                      }
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
