#pragma once
// Writing and taking samples of the topic types through the library, in our value types. Used by
// the device link's topics and by anything else that plays a peer (the card emulator).
#include <dds/dds.h>

#include <vector>

#include "dds/types/Message.h"
#include "dds/types/OrvConfiguration.h"

namespace topic {

// The topics, named after their types: "OrvConfiguration" and "Message". A negative handle when the
// library refuses.
dds_entity_t createConfigurationTopic(dds_entity_t participant, const dds_qos_t* qos);
dds_entity_t createMessageTopic(dds_entity_t participant, const dds_qos_t* qos);
dds_entity_t createDataTopic(dds_entity_t participant, const dds_qos_t* qos);

// Raise DDSException when the library does not take the sample.
void write(dds_entity_t writer, const OrvConfiguration& sample);
void write(dds_entity_t writer, const Message& sample);

// Every sample the reader or read condition offers, taken; samples without data are passed over.
std::vector<OrvConfiguration> takeConfigurations(dds_entity_t readerOrCondition);
std::vector<Message> takeMessages(dds_entity_t readerOrCondition);

} // namespace topic
