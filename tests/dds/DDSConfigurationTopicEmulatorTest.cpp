/*
 * Runs the configuration topic through whole exchanges with two emulated nodes. A test builds a
 * request for a list of nodes and keys, gives a node faults where it needs them, and sends the
 * request through the shared topic. The returned values, the exceptions and each node's own record
 * of requests then show what happened. Sequence numbers tie a reply to its request, so several
 * tests turn on which replies are taken and which are passed over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dds/ConfigurationRequest.h"
#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSException.h"
#include "dds/DDSParticipant.h"
#include "dds/DdsTestSupport.h"
#include "dds/WaitForMatches.h"
#include "dds/types/TopicIo.h"
#include "emulator/DdsNode.h"
#include "emulator/ErrorQueueCard.h"

namespace {

using Clock = std::chrono::steady_clock;

// The names are loopback addresses, and a key starts with the name of the node that owns it, so
// one key list can serve both nodes.
const std::string kNodeA = "127.0.77.1";
const std::string kNodeB = "127.0.77.2";

// The driver's topic against two nodes replying in the same process, each owning one card.
class DDSConfigurationTopicEmulatorTest : public ::testing::Test {
protected:
    DDSConfigurationTopicEmulatorTest() {
        // Each card has its own text, so a result shows which node it came from.
        nodeA.addCard("slot1").setValue("status", jboe::Object("A ready"));
        nodeB.addCard("slot2").setValue("status", jboe::Object("B ready"));
        // Two participants: both must know the topic before the first request goes to either.
        waitForSubscriptionMatch(topic.reader(), std::chrono::seconds(10), 2);
        waitForPublicationMatch(topic.writer(), std::chrono::seconds(10), 2);
    }

    topic::OrvConfiguration read(const NodeNames& nodes, const std::deque<std::string>& keys) {
        return buildOrvConfigurationRequest(nodes, keys);
    }

    ddstest::ShortWaits waits;
    // The topic is created on this participant, so the driver must be built before it and
    // destroyed after it.
    DDSParticipant driver{ddstest::testDomain(), ddstest::kLoopback};
    DDSConfigurationTopic topic{driver.participant()};
    emulator::DdsNode nodeA{ddstest::testDomain(), ddstest::kLoopback, kNodeA};
    emulator::DdsNode nodeB{ddstest::testDomain(), ddstest::kLoopback, kNodeB};
};

TEST_F(DDSConfigurationTopicEmulatorTest, WritesReachTheAddressedNodesOnly) {
    // Keys and values pair up by position: mode gets 3 and level gets "high".
    topic::OrvConfiguration request =
        buildOrvConfigurationRequest({kNodeA}, {kNodeA + "/card/slot1/mode", kNodeA + "/card/slot1/level"},
                                     {jboe::Object(3), jboe::Object("high")});
    // Asking for the next number does not use it up: the request below still gets this one, and
    // only then does the count move on by one.
    const std::uint32_t sequence = topic.nextSequenceNumber();
    topic.request(request, 5, 0);
    EXPECT_EQ(request.sequenceNum, sequence);
    EXPECT_EQ(topic.nextSequenceNumber(), sequence + 1);
    EXPECT_EQ(nodeA.card("slot1").value("mode"), jboe::Object(3));
    EXPECT_EQ(nodeA.card("slot1").value("level"), jboe::Object("high"));
    ASSERT_EQ(nodeA.requests().size(), 1u);
    EXPECT_FALSE(nodeA.requests()[0].read);
    EXPECT_EQ(nodeA.requests()[0].sequence, sequence);
    // Node B is matched to the same writer, so its empty record shows that addressing, not a lack
    // of connection, kept the write from it.
    EXPECT_TRUE(nodeB.requests().empty());
}

TEST_F(DDSConfigurationTopicEmulatorTest, ListReadsComeInNodeOrderWhateverOrderTheyArriveIn) {
    emulator::DdsFaults late;
    late.lateMs = 300; // the first node's reply is taken after the second's
    nodeB.setFaults(late);
    // The nodes are named B then A but the keys A then B, so the expected "B ready", "A ready"
    // follows the node list and not the key list.
    topic::OrvConfiguration request =
        read({kNodeB, kNodeA}, {kNodeA + "/card/slot1/status", kNodeB + "/card/slot2/status"});
    // The entry already in the list shows that results are appended, not put in place of what was
    // there.
    std::deque<jboe::Object> results{jboe::Object("kept")};
    topic.requestValues(request, 5, 0, results);
    EXPECT_EQ(results, (std::deque<jboe::Object>{jboe::Object("kept"), jboe::Object("B ready"),
                                                 jboe::Object("A ready")}));
    EXPECT_EQ(request.hosts(), kNodeA) << "the request keeps the last node it went to";

    jboe::Object one;
    topic::OrvConfiguration single = read({kNodeA, kNodeB}, {kNodeB + "/card/slot2/status"});
    topic.requestValue(single, 5, 0, one);
    EXPECT_EQ(one, jboe::Object("B ready")) << "a node without the key answers with no value";
}

TEST_F(DDSConfigurationTopicEmulatorTest, RepliesToOtherRequestsAndSecondRepliesAreNotTaken) {
    emulator::DdsFaults faults;
    faults.stale = true;
    faults.duplicate = true;
    nodeA.setFaults(faults);
    // The rounds share one reader, so a surplus reply left by one round could turn up in the next.
    // A fresh list that must hold exactly one value would show it.
    for (int i = 0; i < 3; ++i) {
        std::deque<jboe::Object> results;
        topic::OrvConfiguration request = read({kNodeA}, {kNodeA + "/card/slot1/status"});
        topic.requestValues(request, 5, 0, results);
        EXPECT_EQ(results, std::deque<jboe::Object>{jboe::Object("A ready")}) << "round " << i;
    }
}

// The node carries out every request it receives, a copy of one it answered too, as nodes do; and
// the reply to a copy is never taken as the answer to a later request.
TEST_F(DDSConfigurationTopicEmulatorTest, ACopyOfARequestIsCarriedOutAgainAndItsReplyAnswersNothingLater) {
    // Reading next_entry takes an entry off the queue, so the code that comes back counts the
    // reads: the first write uses up 1, its copy uses up 2, and the later request must get 3.
    ErrorQueueCard queue(nodeA.card("slot1"));
    for (int code = 1; code <= 3; ++code)
        queue.push(code);
    const std::string nextEntry = kNodeA + "/card/slot1/common/error_queue/next_entry";
    std::atomic<int> seen{0}; // requests the node took
    nodeA.setLogListener([&seen](const std::string&) { ++seen; });
    // Each write must be taken before the next comes, or it only replaces it in the node's reader.
    const auto taken = [&seen](int count) {
        // Polls for about two seconds at least before giving up, and returns the count reached, so
        // a failed assertion shows how many requests arrived.
        for (int i = 0; i < 1000 && seen < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return seen.load();
    };
    topic::OrvConfiguration request = read({kNodeA}, {nextEntry});
    request.sequenceNum = topic.nextSequenceNumber() + 1000; // clear of the exchanges' own numbers
    // A bare write goes around the exchange that otherwise fills in the number and the host, so
    // both are set by hand.
    request.setHosts(kNodeA);
    topic::write(topic.writer(), request);
    ASSERT_EQ(taken(1), 1);
    // Both copies carry the same number and both get a reply, yet one reply comes back here. The
    // other must not pass for the answer to the later read.
    ASSERT_EQ(topic.transact(request, 1, 5, 0).size(), 1u); // the same request, written again
    ASSERT_EQ(taken(2), 2);

    jboe::Object entry;
    topic::OrvConfiguration later = read({kNodeA}, {nextEntry});
    topic.requestValue(later, 5, 0, entry);
    EXPECT_EQ(entry.at("error_code"), jboe::Object(3))
        << "each copy takes an entry, and only its own reply answers";
    EXPECT_EQ(nodeA.requests().size(), 3u);
    // The listener holds a reference to the local counter while the node lives on in the fixture,
    // so it has to go before the test body ends.
    nodeA.setLogListener({});
}

TEST_F(DDSConfigurationTopicEmulatorTest, ASilentNodeRunsOutTheWholeBudget) {
    emulator::DdsFaults silent;
    silent.silentRequests = true;
    nodeB.setFaults(silent);
    topic::OrvConfiguration request = read({kNodeA, kNodeB}, {kNodeA + "/card/slot1/status"});
    std::deque<jboe::Object> results;
    const auto start = Clock::now();
    try {
        // The budget comes as seconds and nanoseconds: 0 s plus 400,000,000 ns is the 400 ms of
        // the lower bound below.
        topic.requestValues(request, 0, 400'000'000, results);
        FAIL() << "no time-out";
    } catch (const DDSTimeoutException& e) {
        EXPECT_STREQ(e.what(), "Timeout");
        EXPECT_EQ(e.code(), -1);
    }
    const auto spent = Clock::now() - start;
    EXPECT_GE(spent, std::chrono::milliseconds(400));
    EXPECT_LT(spent, std::chrono::milliseconds(1500)) << "the budget is for the whole exchange";
    // Node A owns the key and is not silenced, but no value is handed over unless the whole
    // exchange succeeds.
    EXPECT_TRUE(results.empty());
}

TEST_F(DDSConfigurationTopicEmulatorTest, NodeErrorsAndMisfitRepliesRaiseTheirExceptions) {
    emulator::DdsFaults refusing;
    refusing.error = topic::Error{405, "read only"};
    nodeA.setFaults(refusing);
    topic::OrvConfiguration write =
        buildOrvConfigurationRequest({kNodeA}, {kNodeA + "/card/slot1/x"}, {jboe::Object(1)});
    try {
        topic.request(write, 5, 0);
        FAIL() << "the Error value was not raised";
    } catch (const DDSRemoteException& e) {
        // The code and text of the node's Error arrive unchanged in the exception.
        EXPECT_EQ(e.code(), 405);
        EXPECT_STREQ(e.what(), "read only");
    }

    emulator::DdsFaults twoValues;
    twoValues.extraValue = true;
    nodeB.setFaults(twoValues);
    // A preset value makes a stray assignment visible: the count of values has to be checked
    // before the result is written.
    jboe::Object result("untouched");
    topic::OrvConfiguration single = read({kNodeB}, {kNodeB + "/card/slot2/status"});
    try {
        topic.requestValue(single, 5, 0, result);
        FAIL() << "two values were taken as one";
    } catch (const DDSException& e) {
        EXPECT_STREQ(e.what(), "Expected 1 result but got 2");
    }
    EXPECT_EQ(result, jboe::Object("untouched"));

    // Clearing the faults makes sure that the next failure comes from the key alone: B is asked
    // for a key of A and has no value to give, and none is refused just as two are.
    nodeB.setFaults({});
    topic::OrvConfiguration nobody = read({kNodeB}, {kNodeA + "/card/slot1/status"});
    EXPECT_THROW(topic.requestValue(nobody, 5, 0, result), DDSException) << "no node owns the key";
    EXPECT_EQ(result, jboe::Object("untouched")) << "a read without a value leaves the result alone";
}

TEST_F(DDSConfigurationTopicEmulatorTest, NoNodesMeansNoWaiting) {
    topic::OrvConfiguration request = read({}, {kNodeA + "/card/slot1/status"});
    // The number is still zero because building a request assigns none; that happens when it is
    // sent.
    EXPECT_EQ(request.sequenceNum, 0u);
    ASSERT_EQ(request.values.size(), 1u);
    // Built without values, a request carries a Get entry for each key.
    EXPECT_EQ(request.values[0].kind(), topic::ConfigurationType::ConfigurationTypeGet);
    std::deque<jboe::Object> results;
    const auto start = Clock::now();
    topic.requestValues(request, 5, 0, results);
    topic::OrvConfiguration write =
        buildOrvConfigurationRequest({}, {kNodeA + "/card/slot1/x"}, {jboe::Object(1)});
    topic.request(write, 5, 0);
    // Both calls had budgets of 5 s, so finishing within 200 ms shows that neither waited for a
    // reply.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(results.empty());
}

} // namespace
