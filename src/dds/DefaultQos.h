#pragma once
// The DDS default QoS of a reader and of a writer, with every policy of the standard set for each.
// The library fills a reader's or a writer's unset policies from its topic's QoS, so an entity meant
// to have the default QoS must be given each of them; left unset, a reliable topic would make a
// default reader reliable.
#include <dds/dds.h>

void setDefaultReaderQos(dds_qos_t* qos);
void setDefaultWriterQos(dds_qos_t* qos);
// A writer whose QoS is taken from its topic: the topic's policies over the default writer QoS.
void setWriterQosFromTopic(dds_qos_t* qos, dds_entity_t topic);
// Matching ignores the own participant, so that match counts and samples are the remote nodes' only.
void ignoreOwnParticipant(dds_qos_t* qos);
