/*
 * Runs the two passes over a parsed definition document. The module pass matches the root's
 * children by name and hands their nodes to the element readers, filling the module and collecting
 * referenced identifiers; the definition pass then reads the definitions those identifiers ask
 * for. The module pass therefore has to come first, and the same references and definitions can be
 * passed on to further documents. Both return false on a wrong root or an out-of-range value.
 */
#include "switch/model/DcfPasses.h"

#include <tinyxml.h>

#include <cstring>
#include <functional>

#include "switch/model/DcfDefinitionReaders.h"
#include "switch/model/DcfModuleReaders.h"
#include "switch/model/DcfRelayReader.h"
#include "switch/model/DcfValues.h"

namespace {

// Null covers both an empty document and a root of another name, so the callers need one test.
const TiXmlElement* definitionRoot(const TiXmlDocument& document) {
    const TiXmlElement* root = document.RootElement();
    return root && std::strcmp(root->Value(), "orvSwitch") == 0 ? root : nullptr;
}

using ChildReader = std::function<void(const TiXmlNode*)>;

// Text and comment nodes are passed on too; it is left to the element readers to sort them out.
void readChildren(const TiXmlElement& container, const ChildReader& read) {
    for (const TiXmlNode* child = container.FirstChild(); child; child = child->NextSibling())
        read(child);
}

struct ContainerReader {
    const char* container;
    ChildReader read;
};

} // namespace

bool readModuleElements(const TiXmlDocument& document, DcfModule& m, DcfReferences& refs) {
    const TiXmlElement* root = definitionRoot(document);
    if (!root) return false;
    // The lambdas capture m and refs by reference and must not outlive this call. Three containers
    // append to m.relays, whose order is therefore that of the document.
    const ContainerReader readers[] = {
        {"libraries", [&](const TiXmlNode* n) { dcf::readLibrary(n, m.libraries); }},
        {"parallelios", [&](const TiXmlNode* n) { dcf::readParallelIO(n, m.parallelIOs); }},
        {"attenuators",
         [&](const TiXmlNode* n) {
             dcf::readAttenuator(n, m.attenuators, refs.attenuatorDefinitions, m.relays);
         }},
        {"relays", [&](const TiXmlNode* n) { dcf::readRelay(n, m.relays); }},
        {"passiveDevices", [&](const TiXmlNode* n) { dcf::readRelay(n, m.relays); }},
        {"relayDefinitionRemaps",
         [&](const TiXmlNode* n) {
             dcf::readRelayDefinitionRemap(n, m.relayDefinitionRemaps, refs.relayDefinitions);
         }},
        {"portRemaps", [&](const TiXmlNode* n) { dcf::readPortRemap(n, m.portRemaps); }},
        {"channels", [&](const TiXmlNode* n) { dcf::readChannel(n, m.channels, refs.channelDefinitions); }},
        {"multiWireChannels", [&](const TiXmlNode* n) { dcf::readMultiWireChannel(n, m.multiWireChannels); }},
    };
    try {
        for (const TiXmlElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            // The container names differ, so at most one matches. Any other child goes to
            // readSystem, which ignores it unless it is a system element.
            const ContainerReader* reader = nullptr;
            for (const auto& r : readers)
                if (std::strcmp(child->Value(), r.container) == 0) reader = &r;
            if (reader)
                readChildren(*child, reader->read);
            else
                dcf::readSystem(child, m.system);
        }
    } catch (const dcf::OutOfRange&) {
        // What was read before the exception stays in m and refs, so the caller has to give them
        // up; readMainDefinition does so by throwing.
        return false;
    }
    return true;
}

bool readDefinitionElements(const TiXmlDocument& document, DcfReferences& refs, DcfDefinitions& defs) {
    const TiXmlElement* root = definitionRoot(document);
    if (!root) return false;
    try {
        // Relay definitions first: the channel definitions their channels refer to must be known
        // before the channel definitions are read.
        for (const TiXmlElement* child = root->FirstChildElement("relayDefinitions"); child;
             child = child->NextSiblingElement("relayDefinitions"))
            readChildren(*child, [&](const TiXmlNode* n) {
                dcf::readRelayDefinition(n, refs.relayDefinitions, defs.relayDefinitions,
                                         refs.channelDefinitions);
            });
        // One walk serves both kinds in either order, since neither reader adds references.
        for (const TiXmlElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (std::strcmp(child->Value(), "attenuatorDefinitions") == 0)
                readChildren(*child, [&](const TiXmlNode* n) {
                    dcf::readAttenuatorDefinition(n, refs.attenuatorDefinitions, defs.attenuatorDefinitions);
                });
            else if (std::strcmp(child->Value(), "channelDefinitions") == 0)
                readChildren(*child, [&](const TiXmlNode* n) {
                    dcf::readChannelDefinition(n, refs.channelDefinitions, defs.channelDefinitions);
                });
        }
    } catch (const dcf::OutOfRange&) {
        return false;
    }
    return true;
}
