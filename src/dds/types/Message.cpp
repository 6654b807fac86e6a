/*
 * Checks each text before moving it in, so a refused one throws and the message keeps its earlier
 * value; an empty text passes.
 */
#include "dds/types/Message.h"

#include "dds/types/Bounds.h"

namespace topic {

void Message::setTargetLogicalNodeID(std::string id) {
    checkStringBound("The node name", id, kNodeIdBound);
    target_ = std::move(id);
}

void Message::setSourceLogicalNodeID(std::string id) {
    checkStringBound("The node name", id, kNodeIdBound);
    source_ = std::move(id);
}

void Message::setMessageBody(std::string body) {
    checkStringBound("The message body", body, kBodyBound);
    body_ = std::move(body);
}

} // namespace topic
