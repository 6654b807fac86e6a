#pragma once
// Readers of relays and passive devices with their connections and throws. Each takes one node of
// a document (possibly not an element) and appends what it reads; it returns whether the node was
// an element of its name.
#include <vector>

#include "switch/model/DcfRecords.h"

class TiXmlNode;

namespace dcf {

bool readThrow(const TiXmlNode* node, std::vector<DcfThrow>& throws);
bool readConnection(const TiXmlNode* node, std::vector<DcfConnection>& connections);
// "relay" and "passiveDevice" read the same way.
bool readRelay(const TiXmlNode* node, std::vector<DcfRelay>& relays);

} // namespace dcf
