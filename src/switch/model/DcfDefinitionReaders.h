#pragma once
// Readers of the definition pass. A definition is read only when something read before referred to
// its identifier, and the first definition read under an identifier stays. Each reader takes one
// node (possibly not an element) and returns whether it was an element of its name.
#include <map>
#include <set>
#include <string>

#include "switch/model/DcfRecords.h"

class TiXmlNode;

namespace dcf {

// Records the channel definitions its channels refer to.
bool readRelayDefinition(const TiXmlNode* node, const std::set<std::string>& referenced,
                         std::map<std::string, DcfRelayDefinition>& definitions,
                         std::set<std::string>& referencedChannelDefinitions);
bool readAttenuatorDefinition(const TiXmlNode* node, const std::set<std::string>& referenced,
                              std::map<std::string, DcfAttenuatorDefinition>& definitions);
bool readChannelDefinition(const TiXmlNode* node, const std::set<std::string>& referenced,
                           std::map<std::string, ChannelDefinition>& definitions);

} // namespace dcf
