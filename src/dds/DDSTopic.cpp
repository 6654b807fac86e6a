/*
 * Creates a topic's DDS entities and derives the exchange QoS from the defaults. The topic must
 * exist before createWriter, and createPublisherAndSubscriber must have run, since the writer is
 * made from both handles.
 */
#include "dds/DDSTopic.h"

#include "dds/DefaultQos.h"
#include "dds/types/TopicIo.h"

void DDSTopic::createPublisherAndSubscriber() {
    subscriber_ = DDSEntity(dds_create_subscriber(participant_, nullptr, nullptr));
    publisher_ = DDSEntity(dds_create_publisher(participant_, nullptr, nullptr));
}

dds_entity_t DDSTopic::createWriter(const dds_qos_t* qos) const {
    return dds_create_writer(publisher_.get(), topic_.get(), qos, nullptr);
}

namespace {

// Must run after the defaults so that its values win: it turns a reader's best effort into
// reliable. For a writer only the ignored own participant is new.
void setExchangeChanges(dds_qos_t* qos) {
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    dds_qset_latency_budget(qos, 0);
    ignoreOwnParticipant(qos);
}

} // namespace

void setExchangeReaderQos(dds_qos_t* qos) {
    setDefaultReaderQos(qos);
    setExchangeChanges(qos);
}

void setExchangeWriterQos(dds_qos_t* qos) {
    setDefaultWriterQos(qos);
    setExchangeChanges(qos);
}

DDSDataTopic::DDSDataTopic(dds_entity_t participant)
    : DDSTopic(participant, "MultiSampleParameterDataArray") {
    topic_ = DDSEntity(topic::createDataTopic(participant_, nullptr));
    createPublisherAndSubscriber();
}
