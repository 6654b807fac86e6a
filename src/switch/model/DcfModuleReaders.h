#pragma once
// Readers of the elements of the module pass (besides relays). Each takes one node of a document
// (possibly not an element) and the container to fill; it returns whether the node was an element
// of its name.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "switch/model/DcfRecords.h"

class TiXmlNode;

namespace dcf {

// Resets numColumns and numRows to -1, then applies the children it has.
bool readSystem(const TiXmlNode* node, DcfSystem& system);
bool readLibrary(const TiXmlNode* node, std::set<std::string>& libraries);
bool readChannel(const TiXmlNode* node, std::vector<DcfChannel>& channels,
                 std::set<std::string>& referencedChannelDefinitions);
bool readMultiWireChannel(const TiXmlNode* node, std::vector<DcfMultiWireChannel>& channels);
bool readRelayDefinitionRemap(const TiXmlNode* node, std::map<std::int32_t, std::string>& remaps,
                              std::set<std::string>& referencedRelayDefinitions);
bool readPortRemap(const TiXmlNode* node, std::map<std::int32_t, std::int32_t>& remaps);
bool readParallelIO(const TiXmlNode* node, std::vector<DcfParallelIO>& ports);
// Relays inside an attenuator join the module's relay list.
bool readAttenuator(const TiXmlNode* node, std::vector<DcfAttenuator>& attenuators,
                    std::set<std::string>& referencedAttenuatorDefinitions, std::vector<DcfRelay>& relays);

} // namespace dcf
