#include "dds/HandshakeEntities.h"

#include "dds/DDSException.h"
#include "dds/types/TopicIo.h"

HandshakeEntities::HandshakeEntities(dds_entity_t participant) {
    DDSQos qos;
    dds_qset_durability(qos.get(), DDS_DURABILITY_VOLATILE);
    dds_qset_reliability(qos.get(), DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_history(qos.get(), DDS_HISTORY_KEEP_LAST, 1);
    topic = DDSEntity(topic::createMessageTopic(participant, qos.get()));
    publisher = DDSEntity(dds_create_publisher(participant, nullptr, nullptr));
    subscriber = DDSEntity(dds_create_subscriber(participant, nullptr, nullptr));
    // Matching ignores the own participant, so the match waits count remote nodes only.
    dds_qset_ignorelocal(qos.get(), DDS_IGNORELOCAL_PARTICIPANT);
    writer = DDSEntity(dds_create_writer(publisher.get(), topic.get(), qos.get(), nullptr));
    DDSQos readerQos;
    dds_qset_ignorelocal(readerQos.get(), DDS_IGNORELOCAL_PARTICIPANT);
    reader = DDSEntity(dds_create_reader(subscriber.get(), topic.get(), readerQos.get(), nullptr));
    waitset = DDSEntity(dds_create_waitset(participant));
    if (!topic.valid() || !publisher.valid() || !subscriber.valid() || !writer.valid() || !reader.valid() ||
        !waitset.valid())
        throw DDSException("The entities of the node reset handshake could not be created");
}
