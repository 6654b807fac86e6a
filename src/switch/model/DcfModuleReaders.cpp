/*
 * Turns single XML nodes of a module definition into records in the caller's containers. Each
 * public reader first tests the element name and returns false on a mismatch; true says only that
 * the name matched, not that anything was stored. Channels, ports and attenuators are built in a
 * local variable and added at the end, so an early return or an exception adds no partial record.
 * Identifiers of definitions also go into reference sets, which decide later what the definition
 * pass reads.
 */
#include "switch/model/DcfModuleReaders.h"

#include <tinyxml.h>

#include <array>
#include <cstring>
#include <optional>

#include "switch/model/DcfRelayReader.h"
#include "switch/model/DcfValues.h"

namespace dcf {

bool readSystem(const TiXmlNode* node, DcfSystem& system) {
    const TiXmlElement* e = elementNamed(node, "system");
    if (!e) return false;
    // A second system element starts these two afresh but keeps the earlier manufacturer and model
    // unless it names its own.
    system.numColumns = -1;
    system.numRows = -1;
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* c = elementNamed(child, "manufacturer"))
            system.manufacturer = elementText(*c);
        else if (const TiXmlElement* c = elementNamed(child, "model"))
            system.model = elementText(*c);
        else if (const TiXmlElement* c = elementNamed(child, "numColumns"))
            readInt32(elementText(*c), system.numColumns);
        else if (const TiXmlElement* c = elementNamed(child, "numRows"))
            readInt32(elementText(*c), system.numRows);
    }
    return true;
}

bool readLibrary(const TiXmlNode* node, std::set<std::string>& libraries) {
    const TiXmlElement* e = elementNamed(node, "library");
    if (!e) return false;
    if (const char* name = e->Attribute("name")) libraries.insert(name);
    return true;
}

bool readChannel(const TiXmlNode* node, std::vector<DcfChannel>& channels,
                 std::set<std::string>& referencedChannelDefinitions) {
    const TiXmlElement* e = elementNamed(node, "channel");
    if (!e) return false;
    DcfChannel c;
    c.name = elementName(*e);
    readReference(*e, "channelDefinitionID", c.channelDefinitionID, referencedChannelDefinitions);
    // This flag has the opposite default to the three below; applyChannelRecord makes a channel
    // that carries it unavailable.
    c.isConfiguration = trueUnlessFalse(*e, "isConfiguration");
    c.isScanConfiguration = falseUnlessTrue(*e, "isScanConfiguration");
    c.isSource = falseUnlessTrue(*e, "isSource");
    c.neverIsInUse = falseUnlessTrue(*e, "neverIsInUse");
    channels.push_back(std::move(c));
    return true;
}

namespace {

// Wire of a multi-wire member by its type name; the index is the wire number.
constexpr std::array<const char*, 8> kWireTypes{"H1", "L1", "H2", "L2", "H3", "L3", "H4", "L4"};

// The match is exact, so "L3" gives 5 and "l3" gives nothing; an optional keeps "no such wire"
// apart from wire 0.
std::optional<std::int32_t> wireType(const char* type) {
    for (std::size_t i = 0; i < kWireTypes.size(); ++i)
        if (std::strcmp(type, kWireTypes[i]) == 0) return static_cast<std::int32_t>(i);
    return std::nullopt;
}

} // namespace

bool readMultiWireChannel(const TiXmlNode* node, std::vector<DcfMultiWireChannel>& channels) {
    const TiXmlElement* e = elementNamed(node, "multiWireChannel");
    if (!e) return false;
    DcfMultiWireChannel channel;
    channel.name = attributeText(*e, "name");
    channel.isCurrentChannel = falseUnlessTrue(*e, "isCurrentChannel");
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        const TiXmlElement* sub = elementNamed(child, "subname");
        const char* type = sub ? sub->Attribute("type") : nullptr;
        // A subname without a type costs only that member, unlike an unknown type.
        if (!type) continue;
        std::optional<std::int32_t> wire = wireType(type);
        if (!wire) return true; // one unknown wire drops the whole channel
        channel.members.push_back({elementName(*sub), *wire});
    }
    channels.push_back(std::move(channel));
    return true;
}

bool readRelayDefinitionRemap(const TiXmlNode* node, std::map<std::int32_t, std::string>& remaps,
                              std::set<std::string>& referencedRelayDefinitions) {
    const TiXmlElement* e = elementNamed(node, "relayDefinitionRemap");
    if (!e) return false;
    const char* id = e->Attribute("relayDefinitionID");
    std::int32_t key = 0;
    // Both parts must be readable before either container changes, so that no definition is
    // requested for a remap that was not stored.
    if (!id || readHex(*e, "key", key) != 0) return true;
    // A later remap of the same key wins, though the earlier identifier stays referenced and its
    // definition may still be read.
    remaps[key] = id;
    referencedRelayDefinitions.insert(id);
    return true;
}

bool readPortRemap(const TiXmlNode* node, std::map<std::int32_t, std::int32_t>& remaps) {
    const TiXmlElement* e = elementNamed(node, "portRemap");
    if (!e) return false;
    std::int32_t from = 0;
    std::int32_t to = 0;
    // Zero means success here; a pair with one unreadable half is skipped, and a repeated "from"
    // takes the later "to".
    if (readHex(*e, "from", from) == 0 && readHex(*e, "to", to) == 0) remaps[from] = to;
    return true;
}

bool readParallelIO(const TiXmlNode* node, std::vector<DcfParallelIO>& ports) {
    const TiXmlElement* e = elementNamed(node, "parallelio");
    if (!e) return false;
    DcfParallelIO port;
    port.name = attributeText(*e, "name");
    port.readBackAvailable = falseUnlessTrue(*e, "readBackAvailable");
    port.readBackInverted = falseUnlessTrue(*e, "readBackInverted");
    port.invertOutput = falseUnlessTrue(*e, "invertOutput");
    const std::string type = attributeText(*e, "type");
    if (type == "hard") port.type = kParallelIOHard;
    // The results are ignored, so a port is kept even when one of these cannot be read.
    readHex(*e, "errorSetValue", port.errorSetValue);
    readHex(*e, "errorClearValue", port.errorClearValue);
    readHex(*e, "errorMask", port.errorMask);
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* c = elementNamed(child, "bitOffset")) {
            long long bit = 0;
            readInteger(elementText(*c), bit);
            // Offsets stay in document order, repeats included.
            port.bitOffsets.push_back(coilBit(bit));
        } else if (const TiXmlElement* c = elementNamed(child, "boardNumber")) {
            readInt32(elementText(*c), port.boardNumber);
        }
    }
    ports.push_back(std::move(port));
    return true;
}

namespace {

void readMaskBit(const TiXmlElement& e, DcfAttenuator& attenuator) {
    long long physical = 0;
    long long maskBit = 0;
    // The attribute names the coil and the element's text its place in the list; without the
    // attribute there is no entry.
    if (!readDecimal(e, "physicalBitOffset", physical)) return;
    readInteger(elementText(e), maskBit);
    if (maskBit < 0) return; // a negative mask bit has no place in the list
    // Tested before the resize below, so the text cannot demand a list of more than kMaxMaskBit +
    // 1 entries.
    if (maskBit > kMaxMaskBit) throw OutOfRange{};
    const std::int32_t coil = coilBit(physical);
    // Mask bits may come in any order: with 3 first, the list grows to four entries of -1 and
    // entry 3 gets the coil; a later 1 fills its gap without a resize.
    if (attenuator.physicalBits.size() <= static_cast<std::size_t>(maskBit))
        attenuator.physicalBits.resize(static_cast<std::size_t>(maskBit) + 1, -1);
    attenuator.physicalBits[static_cast<std::size_t>(maskBit)] = coil;
}

} // namespace

bool readAttenuator(const TiXmlNode* node, std::vector<DcfAttenuator>& attenuators,
                    std::set<std::string>& referencedAttenuatorDefinitions, std::vector<DcfRelay>& relays) {
    const TiXmlElement* e = elementNamed(node, "attenuator");
    if (!e) return false;
    DcfAttenuator attenuator;
    attenuator.name = attributeText(*e, "name");
    readReference(*e, "attenuatorDefinitionID", attenuator.attenuatorDefinitionID,
                  referencedAttenuatorDefinitions);
    attenuator.readBackAvailable = falseUnlessTrue(*e, "readBackAvailable");
    attenuator.readBackInverted = falseUnlessTrue(*e, "readBackInverted");
    attenuator.invertOutput = falseUnlessTrue(*e, "invertOutput");
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* maskBit = elementNamed(child, "maskBit"))
            readMaskBit(*maskBit, attenuator);
        else
            readRelay(child, relays);
    }
    // After an OutOfRange from a mask bit the attenuator is not added, but relays already read
    // from it remain in the list.
    attenuators.push_back(std::move(attenuator));
    return true;
}

} // namespace dcf
