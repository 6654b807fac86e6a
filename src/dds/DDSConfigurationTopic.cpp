#include "dds/DDSConfigurationTopic.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "dds/DDSException.h"
#include "dds/ValueConversion.h"
#include "dds/types/TopicIo.h"
#include "link/device/PathHelpers.h"
#include "platform/ThreadCancellation.h"

namespace {

// An error of a card that gives no code has no driver text to report; its own message is all
// there is.
const char* const kRefusedWithoutCode = "The card refused the request without an error code";

// The longest wait of the library in a long wait, so that a cancellation acts soon.
constexpr std::chrono::milliseconds kLongWaitStep{250};

using topic::OrvConfiguration;
using topic::OrvConfigurationType;

// Sequence numbers start at a random point of 0..32767, drawn from a generator of this topic's own,
// so that a new session does not pick up replies meant for an earlier one.
std::uint32_t firstSequenceNumber() {
    std::random_device seed;
    std::mt19937 generator(seed());
    return std::uniform_int_distribution<std::uint32_t>(0, 32767)(generator);
}

} // namespace

DDSConfigurationTopic::DDSConfigurationTopic(dds_entity_t participant)
    : DDSTopic(participant, "OrvConfiguration"), sequence_(firstSequenceNumber()) {
    topic_ = DDSEntity(topic::createConfigurationTopic(participant_, nullptr));
    createPublisherAndSubscriber();
    DDSQos readerQos;
    setExchangeReaderQos(readerQos.get());
    reader_ = DDSEntity(dds_create_reader(subscriber_.get(), topic_.get(), readerQos.get(), nullptr));
    DDSQos writerQos;
    setExchangeWriterQos(writerQos.get());
    writer_ = DDSEntity(createWriter(writerQos.get()));
    replies_ = DDSEntity(dds_create_readcondition(
        reader_.get(), DDS_NOT_READ_SAMPLE_STATE | DDS_ANY_VIEW_STATE | DDS_ALIVE_INSTANCE_STATE));
}

std::vector<OrvConfiguration> DDSConfigurationTopic::transact(OrvConfiguration& request,
                                                              std::uint32_t expected, std::int32_t seconds,
                                                              std::uint32_t nanoseconds) {
    if (!reader_.valid() || !writer_.valid() || !replies_.valid())
        throw DDSException("The configuration topic could not be set up");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds) +
                          std::chrono::nanoseconds(nanoseconds);
    const std::uint32_t sequence = request.sequenceNum;
    const std::deque<std::string> nodes = splitAtChar(request.hosts(), ',');
    DDSEntity waitset(dds_create_waitset(participant_));
    dds_waitset_attach(waitset.get(), replies_.get(), 0);
    // Written once to each node and never again: a node cannot tell a copy from a new request and
    // would carry it out twice. A node not matched by now costs the time-out.
    for (const std::string& node : nodes) {
        request.setHosts(node);
        topic::write(writer_.get(), request);
    }

    // One reply per node, each checked against the node that sent it; a reply to another request,
    // a second reply of a node and a reply of a node not asked are dropped.
    std::vector<std::optional<OrvConfiguration>> byNode(nodes.size());
    const std::size_t needed = expected == 0 ? 0 : nodes.size();
    std::size_t answered = 0;
    while (answered < needed) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) throw DDSTimeoutException();
        // In a long wait a cancellation acts between two waits of the library, never inside one
        // (it would keep the library's mutex), and a pulled stop line ends the wait there; a reply
        // that comes later is matched to nothing.
        const bool longWait = cancellation::LongWait::active();
        const std::chrono::steady_clock::duration step =
            longWait ? std::min<std::chrono::steady_clock::duration>(left, kLongWaitStep) : left;
        dds_waitset_wait(waitset.get(), nullptr, 0, std::chrono::duration_cast<std::chrono::nanoseconds>(step).count());
        if (longWait) cancellation::longWaitStep();
        for (OrvConfiguration& reply : topic::takeConfigurations(replies_.get())) {
            if (reply.type != OrvConfigurationType::OrvConfigurationResponse || reply.sequenceNum != sequence)
                continue;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                if (byNode[i] || nodes[i] != reply.hosts()) continue;
                byNode[i] = std::move(reply);
                ++answered;
                break;
            }
        }
    }
    std::vector<OrvConfiguration> replies;
    for (auto& reply : byNode)
        if (reply) replies.push_back(std::move(*reply));
    return replies;
}

std::vector<OrvConfiguration> DDSConfigurationTopic::stampAndTransact(OrvConfiguration& request,
                                                                      std::int32_t seconds,
                                                                      std::uint32_t nanoseconds) {
    const std::uint32_t expected = request.sequenceNum;
    request.sequenceNum = sequence_++;
    return transact(request, expected, seconds, nanoseconds);
}

void DDSConfigurationTopic::request(OrvConfiguration& request, std::int32_t seconds,
                                    std::uint32_t nanoseconds) {
    for (const OrvConfiguration& reply : stampAndTransact(request, seconds, nanoseconds))
        for (const topic::ConfigurationValue& value : reply.values)
            if (value.kind() == topic::ConfigurationType::ConfigurationTypeError && value.hasBranch()) {
                const topic::Error& error = value.errorValue();
                raiseNodeError(error, error.errorMessage.empty() ? kRefusedWithoutCode : error.errorMessage);
            }
}

void DDSConfigurationTopic::requestValue(OrvConfiguration& request, std::int32_t seconds,
                                         std::uint32_t nanoseconds, jboe::Object& result) {
    std::optional<jboe::Object> first;
    for (const OrvConfiguration& reply : stampAndTransact(request, seconds, nanoseconds)) {
        if (reply.values.empty()) continue;
        if (reply.values.size() > 1)
            throw DDSException("Expected 1 result but got " + std::to_string(reply.values.size()));
        jboe::Object value = toJboeObject(reply.values.front());
        if (!first) first = std::move(value);
    }
    // A read that found no value must not hand back whatever the caller's object held before.
    if (!first) {
        const std::string path = request.path().empty() ? std::string() : request.path().front();
        throw DDSException("No node returned a value for \"" + path + "\"");
    }
    result = std::move(*first);
}

void DDSConfigurationTopic::requestValues(OrvConfiguration& request, std::int32_t seconds,
                                          std::uint32_t nanoseconds, std::deque<jboe::Object>& results) {
    for (const OrvConfiguration& reply : stampAndTransact(request, seconds, nanoseconds))
        appendReplyValues(reply, results);
}

void appendReplyValues(const OrvConfiguration& reply, std::deque<jboe::Object>& results) {
    ConversionBudget budget;
    for (const topic::ConfigurationValue& value : reply.values)
        results.push_back(toJboeObject(value, budget));
}
