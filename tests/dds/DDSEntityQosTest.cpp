// The QoS of every topic, reader and writer of the link, as the library reports it back. A topic
// that keeps the participant's default topic QoS reports no policy set; a reader or a writer
// reports every policy, its own or, where it was given none, the one the library filled in.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSParticipant.h"
#include "dds/DDSTopic.h"
#include "dds/DdsTestSupport.h"
#include "dds/HandshakeEntities.h"

namespace {

struct Policies {
    std::optional<dds_reliability_kind_t> reliability;
    std::optional<dds_durability_kind_t> durability;
    std::optional<dds_history_kind_t> history;
    std::optional<std::int32_t> depth;
    std::optional<dds_duration_t> latencyBudget;
    bool operator==(const Policies&) const = default;
};

template <class T> void printPolicy(std::ostream& out, const char* name, const std::optional<T>& value) {
    out << " " << name << "=";
    if (value)
        out << static_cast<long long>(*value);
    else
        out << "unset";
}

void PrintTo(const Policies& policies, std::ostream* out) {
    printPolicy(*out, "reliability", policies.reliability);
    printPolicy(*out, "durability", policies.durability);
    printPolicy(*out, "history", policies.history);
    printPolicy(*out, "depth", policies.depth);
    printPolicy(*out, "latencyBudget", policies.latencyBudget);
}

Policies policiesOf(dds_entity_t entity) {
    DDSQos qos;
    EXPECT_EQ(dds_get_qos(entity, qos.get()), DDS_RETCODE_OK);
    Policies read;
    dds_reliability_kind_t reliability;
    dds_duration_t blocking;
    if (dds_qget_reliability(qos.get(), &reliability, &blocking)) read.reliability = reliability;
    dds_durability_kind_t durability;
    if (dds_qget_durability(qos.get(), &durability)) read.durability = durability;
    dds_history_kind_t history;
    std::int32_t depth;
    if (dds_qget_history(qos.get(), &history, &depth)) {
        read.history = history;
        read.depth = depth;
    }
    dds_duration_t latency;
    if (dds_qget_latency_budget(qos.get(), &latency)) read.latencyBudget = latency;
    return read;
}

constexpr Policies kDefaultTopic{};
// The DDS default reader QoS: best effort, volatile, the last sample of each instance kept.
constexpr Policies kDefaultReader{DDS_RELIABILITY_BEST_EFFORT, DDS_DURABILITY_VOLATILE, DDS_HISTORY_KEEP_LAST,
                                  1, 0};
// Reliable, volatile, the last sample of each instance kept, no latency budget.
constexpr Policies kReliable{DDS_RELIABILITY_RELIABLE, DDS_DURABILITY_VOLATILE, DDS_HISTORY_KEEP_LAST, 1, 0};
constexpr Policies kMessageTopic{DDS_RELIABILITY_RELIABLE, DDS_DURABILITY_VOLATILE, DDS_HISTORY_KEEP_LAST, 1,
                                 std::nullopt};

class DDSEntityQosTest : public ::testing::Test {
protected:
    DDSParticipant participant{ddstest::testDomain(), ddstest::kLoopback};
    DDSConfigurationTopic configuration{participant.participant()};
    DDSDataTopic data{participant.participant()};
    HandshakeEntities handshake{participant.participant()};
};

TEST_F(DDSEntityQosTest, EachEntityHasTheQosOfItsRole) {
    const struct {
        const char* entity;
        dds_entity_t handle;
        Policies expected;
    } cases[] = {
        {"configuration topic", configuration.topic(), kDefaultTopic},
        {"configuration reader", configuration.reader(), kReliable},
        {"configuration writer", configuration.writer(), kReliable},
        {"sample topic", data.topic(), kDefaultTopic},
        {"handshake topic", handshake.topic.get(), kMessageTopic},
        // The writer takes its QoS from the topic, over the default writer QoS.
        {"handshake writer", handshake.writer.get(), kReliable},
        // The default reader QoS, not the reliable one of its topic.
        {"handshake reader", handshake.reader.get(), kDefaultReader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entity);
        ASSERT_GT(c.handle, 0);
        EXPECT_EQ(policiesOf(c.handle), c.expected);
    }
}

} // namespace
