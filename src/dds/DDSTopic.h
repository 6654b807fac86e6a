#pragma once
// A topic of the device link's participant with its own publisher and subscriber. The entities go
// with the object; the participant is not owned.
#include <string>

#include "dds/DDSEntity.h"

class DDSTopic {
public:
    DDSTopic(const DDSTopic&) = delete;
    DDSTopic& operator=(const DDSTopic&) = delete;

    const std::string& name() const { return name_; }
    dds_entity_t topic() const { return topic_.get(); }

protected:
    DDSTopic(dds_entity_t participant, std::string name)
        : participant_(participant), name_(std::move(name)) {}
    ~DDSTopic() = default;

    void createPublisherAndSubscriber();
    dds_entity_t createWriter(const dds_qos_t* qos) const;

    dds_entity_t participant_;
    std::string name_;
    // Declared before the publisher and subscriber so that those go first.
    DDSEntity topic_;
    DDSEntity subscriber_;
    DDSEntity publisher_;
};

// The request/reply QoS of the configuration topic's reader and of its writer: the default reader
// (writer) QoS made reliable, the last sample of each instance kept, no latency budget, and nothing
// of the own participant matched, so that match counts and samples are the remote nodes' only.
void setExchangeReaderQos(dds_qos_t* qos);
void setExchangeWriterQos(dds_qos_t* qos);

// The sample topic "MultiSampleParameterDataArray": set up without reader or writer.
class DDSDataTopic : public DDSTopic {
public:
    explicit DDSDataTopic(dds_entity_t participant);
};
