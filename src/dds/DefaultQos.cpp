/*
 * Fills QoS objects with explicit policies, so that an entity made from them takes none from its
 * topic by accident. Readers and writers start from the same shared block and then add their own
 * reliability and side-specific policies. A caller can override a policy by setting it afterwards,
 * as a later set replaces an earlier one.
 */
#include "dds/DefaultQos.h"

#include "dds/DDSEntity.h"

namespace {

// The policies readers and writers share, at their defaults; only reliability differs.
void setSharedDefaults(dds_qos_t* qos) {
    dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
    dds_qset_deadline(qos, DDS_INFINITY);
    dds_qset_latency_budget(qos, 0);
    dds_qset_liveliness(qos, DDS_LIVELINESS_AUTOMATIC, DDS_INFINITY);
    dds_qset_destination_order(qos, DDS_DESTINATIONORDER_BY_RECEPTION_TIMESTAMP);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    dds_qset_resource_limits(qos, DDS_LENGTH_UNLIMITED, DDS_LENGTH_UNLIMITED, DDS_LENGTH_UNLIMITED);
    dds_qset_ownership(qos, DDS_OWNERSHIP_SHARED);
    dds_qset_userdata(qos, nullptr, 0);
}

} // namespace

void setDefaultReaderQos(dds_qos_t* qos) {
    setSharedDefaults(qos);
    dds_qset_reliability(qos, DDS_RELIABILITY_BEST_EFFORT, DDS_MSECS(100));
    dds_qset_time_based_filter(qos, 0);
    dds_qset_reader_data_lifecycle(qos, DDS_INFINITY, DDS_INFINITY);
}

void setDefaultWriterQos(dds_qos_t* qos) {
    setSharedDefaults(qos);
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_durability_service(qos, 0, DDS_HISTORY_KEEP_LAST, 1, DDS_LENGTH_UNLIMITED, DDS_LENGTH_UNLIMITED,
                                DDS_LENGTH_UNLIMITED);
    dds_qset_transport_priority(qos, 0);
    dds_qset_lifespan(qos, DDS_INFINITY);
    dds_qset_ownership_strength(qos, 0);
    dds_qset_writer_data_lifecycle(qos, true);
}

void setWriterQosFromTopic(dds_qos_t* qos, dds_entity_t topic) {
    // The order decides who wins: merging only fills policies that are still unset, so the topic's
    // reliability or history stays and the defaults supply the rest, such as the writer data
    // lifecycle.
    dds_get_qos(topic, qos);
    DDSQos defaults;
    setDefaultWriterQos(defaults.get());
    dds_merge_qos(qos, defaults.get());
}

void ignoreOwnParticipant(dds_qos_t* qos) {
    dds_qset_ignorelocal(qos, DDS_IGNORELOCAL_PARTICIPANT);
}
