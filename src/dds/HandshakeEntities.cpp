#include "dds/HandshakeEntities.h"

#include "dds/DDSException.h"
#include "dds/DefaultQos.h"
#include "dds/types/TopicIo.h"

HandshakeEntities::HandshakeEntities(dds_entity_t participant) {
    DDSQos topicQos;
    dds_qset_durability(topicQos.get(), DDS_DURABILITY_VOLATILE);
    dds_qset_reliability(topicQos.get(), DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_history(topicQos.get(), DDS_HISTORY_KEEP_LAST, 1);
    topic = DDSEntity(topic::createMessageTopic(participant, topicQos.get()));
    publisher = DDSEntity(dds_create_publisher(participant, nullptr, nullptr));
    subscriber = DDSEntity(dds_create_subscriber(participant, nullptr, nullptr));
    // The writer takes its QoS from the topic. The reader has the default reader QoS, so it reads
    // best effort: a reply lost on the way is not sent again, and its node counts as silent.
    DDSQos writerQos;
    setWriterQosFromTopic(writerQos.get(), topic.get());
    ignoreOwnParticipant(writerQos.get());
    writer = DDSEntity(dds_create_writer(publisher.get(), topic.get(), writerQos.get(), nullptr));
    DDSQos readerQos;
    setDefaultReaderQos(readerQos.get());
    ignoreOwnParticipant(readerQos.get());
    reader = DDSEntity(dds_create_reader(subscriber.get(), topic.get(), readerQos.get(), nullptr));
    waitset = DDSEntity(dds_create_waitset(participant));
    if (!topic.valid() || !publisher.valid() || !subscriber.valid() || !writer.valid() || !reader.valid() ||
        !waitset.valid())
        throw DDSException("The entities of the node reset handshake could not be created");
}
