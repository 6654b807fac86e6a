#pragma once
// The entities of one node reset handshake on the topic "Message", made on the link's participant
// when the handshake starts and deleted with the object, whichever way the handshake ends, so that
// a later handshake on the same participant can make them again.
#include "dds/DDSEntity.h"

struct HandshakeEntities {
    // Raises DDSException when one of them cannot be created.
    explicit HandshakeEntities(dds_entity_t participant);

    // Declared in the order of creation, so that they are deleted readers and writers first.
    DDSEntity topic;
    DDSEntity publisher;
    DDSEntity subscriber;
    DDSEntity writer;
    DDSEntity reader;
    DDSEntity waitset;
};
