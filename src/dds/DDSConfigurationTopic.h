#pragma once
// The request/reply topic "OrvConfiguration" on which every read and write of a card key runs as
// one exchange: the request is written once per addressed node, and the replies that carry its
// sequence number are gathered, one per node, within one time budget for the whole exchange.
// Exchanges on one topic must not overlap; the driver runs one call at a time on a device link.
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "dds/DDSTopic.h"
#include "dds/types/OrvConfiguration.h"
#include "link/jboe/Object.h"

class DDSConfigurationTopic : public DDSTopic {
public:
    explicit DDSConfigurationTopic(dds_entity_t participant);

    // Each exchange takes the request as the builder left it (sequenceNum holding the number of
    // addressed nodes), stamps the next sequence number and leaves hosts at the last node.
    // Failures: DDSTimeoutException, DDSRemoteException, DDSException, DDSTypeException.
    void request(topic::OrvConfiguration& request, std::int32_t seconds, std::uint32_t nanoseconds);
    // The value of the first reply, in node order, that carries one; raises when a reply carries
    // more than one, and DDSException when no reply carries a value.
    void requestValue(topic::OrvConfiguration& request, std::int32_t seconds, std::uint32_t nanoseconds,
                      jboe::Object& result);
    // Appends every value of every reply, in node order.
    void requestValues(topic::OrvConfiguration& request, std::int32_t seconds, std::uint32_t nanoseconds,
                       std::deque<jboe::Object>& results);

    // Writes the request to each node and returns the replies in node order, one per node.
    std::vector<topic::OrvConfiguration> transact(topic::OrvConfiguration& request, std::uint32_t expected,
                                                  std::int32_t seconds, std::uint32_t nanoseconds);

    dds_entity_t reader() const { return reader_.get(); }
    dds_entity_t writer() const { return writer_.get(); }
    std::uint32_t nextSequenceNumber() const { return sequence_; }

private:
    std::vector<topic::OrvConfiguration> stampAndTransact(topic::OrvConfiguration& request,
                                                          std::int32_t seconds, std::uint32_t nanoseconds);

    DDSEntity reader_;
    DDSEntity writer_;
    DDSEntity replies_; // read condition: samples not read yet, of live instances
    std::uint32_t sequence_;
};

// Appends the converted values of one reply.
void appendReplyValues(const topic::OrvConfiguration& reply, std::deque<jboe::Object>& results);
