/*
 * Fills maps of relay, attenuator and channel definitions from XML nodes, keyed by their id
 * attribute. The three public readers share one template that filters on the identifier, walks the
 * children and stores the result; they differ in what they do with a child. The set of referenced
 * identifiers must be filled before a reader is called, since a definition passed over is not
 * remembered. Relay definitions add to the set for channel definitions and so have to be read
 * before them.
 */
#include "switch/model/DcfDefinitionReaders.h"

#include <tinyxml.h>

#include <cstring>

#include "switch/model/DcfModuleReaders.h"
#include "switch/model/DcfRelayReader.h"
#include "switch/model/DcfValues.h"

namespace dcf {

namespace {

// Reads a keyed definition element: only when its identifier is referenced and not yet known, so
// that the first definition read under an identifier stays.
template <class Definition, class ReadChild>
bool readKeyed(const TiXmlNode* node, const char* name, const std::set<std::string>& referenced,
               std::map<std::string, Definition>& definitions, ReadChild readChild) {
    const TiXmlElement* e = elementNamed(node, name);
    if (!e) return false;
    const char* id = e->Attribute("id");
    // True means the element had the right name, even when it is passed over. No child is read
    // then, so an unreferenced relay definition adds no channel references of its own.
    if (!id || !referenced.count(id) || definitions.count(id)) return true;
    Definition definition;
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling())
        readChild(child, definition);
    // Stored only once all children are read, so a child that throws OutOfRange leaves no
    // half-filled definition in the map.
    definitions.emplace(id, std::move(definition));
    return true;
}

} // namespace

bool readRelayDefinition(const TiXmlNode* node, const std::set<std::string>& referenced,
                         std::map<std::string, DcfRelayDefinition>& definitions,
                         std::set<std::string>& referencedChannelDefinitions) {
    return readKeyed(node, "relayDefinition", referenced, definitions,
                     [&](const TiXmlNode* child, DcfRelayDefinition& definition) {
                         // The relay reader sees just those children that are not channels.
                         if (!readChannel(child, definition.channels, referencedChannelDefinitions))
                             readRelay(child, definition.relays);
                     });
}

namespace {

void readLinearSetting(const TiXmlElement& e, DcfAttenuatorDefinition& definition) {
    readDouble(e, "step", definition.step);
    readDouble(e, "offset", definition.offset);
    // Read into 64 bits so that the range check sees the value before it is narrowed; the present
    // width is the start value and stands if the read leaves it alone.
    long long width = definition.width;
    readDecimal(e, "width", width);
    // The relay code of a linear attenuator is 32 bits: 2^width - 1 must fit it.
    if (width < 0 || width > kMaxMaskBit) throw OutOfRange{};
    definition.width = static_cast<std::int32_t>(width);
}

void readDbSetting(const TiXmlElement& e, DcfAttenuatorDefinition& definition) {
    DcfDbSetting setting;
    // A setting whose mask cannot be read is dropped without touching its text; the other settings
    // of the attenuator stay.
    if (readHex(e, "value", setting.mask) != 0) return;
    readFloat(elementText(e), setting.db);
    definition.settings.push_back(setting);
}

} // namespace

bool readAttenuatorDefinition(const TiXmlNode* node, const std::set<std::string>& referenced,
                              std::map<std::string, DcfAttenuatorDefinition>& definitions) {
    return readKeyed(node, "attenuatorDefinition", referenced, definitions,
                     [](const TiXmlNode* child, DcfAttenuatorDefinition& definition) {
                         if (const TiXmlElement* linear = elementNamed(child, "linearSetting"))
                             readLinearSetting(*linear, definition);
                         else if (const TiXmlElement* db = elementNamed(child, "dbSetting"))
                             readDbSetting(*db, definition);
                     });
}

namespace {

struct CharacteristicField {
    const char* element;
    double ChannelDefinition::*field;
};

// A further characteristic of type double needs only a row here; wireMode is an integer and is
// handled apart.
constexpr CharacteristicField kCharacteristics[] = {
    {"acCurrentCarryMax", &ChannelDefinition::acCurrentCarryMax},
    {"acCurrentSwitchingMax", &ChannelDefinition::acCurrentSwitchingMax},
    {"acPowerCarryMax", &ChannelDefinition::acPowerCarryMax},
    {"acPowerSwitchingMax", &ChannelDefinition::acPowerSwitchingMax},
    {"acVoltageMax", &ChannelDefinition::acVoltageMax},
    {"bandwidth", &ChannelDefinition::bandwidth},
    {"impedance", &ChannelDefinition::impedance},
    {"dcCurrentCarryMax", &ChannelDefinition::dcCurrentCarryMax},
    {"dcCurrentSwitchingMax", &ChannelDefinition::dcCurrentSwitchingMax},
    {"dcPowerCarryMax", &ChannelDefinition::dcPowerCarryMax},
    {"dcPowerSwitchingMax", &ChannelDefinition::dcPowerSwitchingMax},
    {"dcVoltageMax", &ChannelDefinition::dcVoltageMax},
    {"settlingTime", &ChannelDefinition::settlingTime},
};

void readCharacteristic(const TiXmlNode* node, ChannelDefinition& definition) {
    const TiXmlElement* e = node->ToElement();
    if (!e) return;
    if (std::strcmp(e->Value(), "wireMode") == 0) {
        readInt32(elementText(*e), definition.wireMode);
        return;
    }
    // "bandwidth", for instance, matches the sixth row and its text goes to definition.bandwidth.
    // A name in no row is ignored.
    for (const auto& c : kCharacteristics)
        if (std::strcmp(e->Value(), c.element) == 0) readFloat(elementText(*e), definition.*c.field);
}

} // namespace

bool readChannelDefinition(const TiXmlNode* node, const std::set<std::string>& referenced,
                           std::map<std::string, ChannelDefinition>& definitions) {
    return readKeyed(node, "channelDefinition", referenced, definitions, readCharacteristic);
}

} // namespace dcf
