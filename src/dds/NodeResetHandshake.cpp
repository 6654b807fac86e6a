// The node reset handshake: every node is sent "COMMAND_ORV_RESET" on the topic "Message" and has a
// few seconds to answer. The nodes answering "REPLY_SUCCESS" are the ones later requests go to. The
// handshake's entities exist only while it runs, whichever way it ends.
#include <algorithm>
#include <chrono>

#include "dds/DDSClientManager.h"
#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSEntity.h"
#include "dds/DDSException.h"
#include "dds/DDSParticipant.h"
#include "dds/DDSTimings.h"
#include "dds/HandshakeEntities.h"
#include "dds/WaitForMatches.h"
#include "dds/types/TopicIo.h"

namespace {

topic::Time now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return topic::Time{static_cast<std::uint32_t>(ticks / 10'000'000),
                       static_cast<std::uint32_t>(ticks % 10'000'000) * 100};
}

} // namespace

void DDSClientManager::resetNodes(const PathList& nodeNames) {
    const dds_entity_t participant = participant_->participant();
    HandshakeEntities entities(participant);
    dds_assert_liveliness(participant);
    waitForMatches(entities.reader.get(), entities.writer.get());
    dds_assert_liveliness(participant);

    topic::Message command;
    command.setSourceLogicalNodeID(ownNodeId_);
    command.setMessageBody("COMMAND_ORV_RESET");
    command.myReferenceNumber = 0;
    command.yourReferenceNumber = 0;
    command.fragmentNumber = 1;
    command.moreFragments = false;
    // Each node's command is written once and never again, however many peers the reader or the
    // writer meets meanwhile: a node cannot tell a copy from a new command. A node not matched when
    // its command goes out costs its whole reply wait.
    for (const std::string& node : nodeNames) {
        DDSEntity replies(dds_create_readcondition(
            entities.reader.get(), DDS_NOT_READ_SAMPLE_STATE | DDS_ANY_VIEW_STATE | DDS_ANY_INSTANCE_STATE));
        command.setTargetLogicalNodeID(node);
        command.time = now();
        topic::write(entities.writer.get(), command);
        dds_waitset_attach(entities.waitset.get(), replies.get(), 0);
        // Only a reply of this node to this host counts; a late reply of an earlier node, or one
        // meant for another host, does not answer for it.
        const auto deadline = std::chrono::steady_clock::now() + DDSTimings::of(DDSTimings::handshakeReplyMs);
        bool answered = false;
        while (!answered) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            if (dds_waitset_wait(entities.waitset.get(), nullptr, 0,
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()) <= 0)
                break;
            for (const topic::Message& reply : topic::takeMessages(replies.get())) {
                if (reply.targetLogicalNodeID() != ownNodeId_ || reply.sourceLogicalNodeID() != node)
                    continue;
                const std::string& body = reply.messageBody();
                if (body == "REPLY_FAILURE") throw DDSException("DDS Setup on " + node + " failed");
                if (body != "REPLY_SUCCESS")
                    throw DDSException("Recieved unexpected response from " + node + ": " + body);
                if (!answered && std::find(nodes_.begin(), nodes_.end(), node) == nodes_.end())
                    nodes_.push_back(node);
                answered = true;
            }
        }
        dds_waitset_detach(entities.waitset.get(), replies.get());
    }
    resetDone_ = true;
    waitForMatches(topic_->reader(), topic_->writer());
}
