/*
 * Fills the in-memory store from an XML file: the text is read, parsed under a depth limit and its
 * root name checked, and only then are the old records replaced. Small readers turn attributes
 * into record fields and descend through child elements, data components by recursion. Modules are
 * read before sessions because a session is linked by name to a module already in the store.
 * Elements and attributes the readers do not ask for are skipped without an error.
 */
#include "framework/config/XmlConfigStore.h"

#include <iterator>
#include <optional>
#include <tinyxml.h>

#include "framework/text/AsciiText.h"
#include "framework/trace/CTraceSink.h"
#include "link/utils/BoundedXml.h"
#include "platform/HResult.h"
#include "platform/OwnFiles.h"

namespace framework {
namespace {

// Stands for an empty location, an unreadable file and malformed XML alike, so callers cannot tell
// these apart by the code.
constexpr HRESULT kUnreadable = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// TinyXML returns null for an absent attribute, which must not reach a std::string constructor.
// Absent and empty attributes therefore look the same to the callers.
std::string attribute(const TiXmlElement& e, const char* name) {
    const char* value = e.Attribute(name);
    return value ? value : "";
}

// The fallback covers only an absent attribute. Any text other than "true" in any case or "1"
// means false, so cache="yes" turns the cache off although its fallback is true.
bool flag(const TiXmlElement& e, const char* name, bool fallback) {
    const char* value = e.Attribute(name);
    if (!value) return fallback;
    return text::equalsIgnoreCase(value, "true") || std::string(value) == "1";
}

std::int32_t number(const TiXmlElement& e, const char* name) {
    const char* value = e.Attribute(name);
    return value ? text::atol32(value) : 0;
}

// Calls itself for each nested component. The depth limit applied when the document is parsed also
// bounds this recursion, so raising the limit costs stack here too.
std::shared_ptr<MemoryDataComponent> readComponent(const TiXmlElement& e) {
    auto c = std::make_shared<MemoryDataComponent>();
    c->name = attribute(e, "name");
    c->type = attribute(e, "type");
    c->value = attribute(e, "value");
    // Children are read for structures only; nested components under any other type are dropped.
    if (text::equalsIgnoreCase(c->type, "Structure")) {
        c->structure = std::make_shared<MemoryStructure>();
        for (auto* child = e.FirstChildElement("DataComponent"); child;
             child = child->NextSiblingElement("DataComponent"))
            c->structure->components.push_back(readComponent(*child));
    }
    return c;
}

void readComponents(const TiXmlElement& e, MemoryComponentOwner& owner) {
    for (auto* child = e.FirstChildElement("DataComponent"); child;
         child = child->NextSiblingElement("DataComponent"))
        owner.components.push_back(readComponent(*child));
}

std::shared_ptr<MemorySoftwareModule> readModule(const TiXmlElement& e) {
    auto m = std::make_shared<MemorySoftwareModule>();
    m->name = attribute(e, "name");
    for (auto* p = e.FirstChildElement("PhysicalName"); p; p = p->NextSiblingElement("PhysicalName"))
        m->physicalNames.emplace_back(attribute(*p, "name"), attribute(*p, "value"));
    readComponents(e, m->owner);
    return m;
}

std::shared_ptr<MemoryDriverSession> readSession(const TiXmlElement& e, const MemoryConfigStore& store) {
    auto s = std::make_shared<MemoryDriverSession>();
    s->name = attribute(e, "name");
    s->cache = flag(e, "cache", true);
    s->interchangeCheck = flag(e, "interchangeCheck", false);
    s->queryInstrStatus = flag(e, "queryInstrStatus", false);
    s->rangeCheck = flag(e, "rangeCheck", true);
    s->recordCoercions = flag(e, "recordCoercions", false);
    s->simulate = flag(e, "simulate", false);
    s->driverSetup = attribute(e, "driverSetup");
    // Only the first HardwareAsset element counts. Without one the pointer stays null.
    if (auto* asset = e.FirstChildElement("HardwareAsset")) {
        s->hardwareAsset = std::make_shared<MemoryHardwareAsset>();
        s->hardwareAsset->ioResourceDescriptor = attribute(*asset, "ioResourceDescriptor");
    }
    for (auto* v = e.FirstChildElement("VirtualName"); v; v = v->NextSiblingElement("VirtualName")) {
        auto name = std::make_shared<MemoryVirtualName>();
        name->name = attribute(*v, "name");
        name->mapTo = attribute(*v, "mapTo");
        for (auto* r = v->FirstChildElement("Range"); r; r = r->NextSiblingElement("Range")) {
            auto range = std::make_shared<MemoryVirtualRange>();
            range->min = number(*r, "min");
            range->max = number(*r, "max");
            range->startingPhysicalIndex = number(*r, "startingPhysicalIndex");
            name->ranges.push_back(range);
        }
        s->virtualNames.push_back(name);
    }
    readComponents(e, s->owner);
    const std::string module = attribute(e, "softwareModule");
    // The empty check keeps a session without a module name from being linked to a module that has
    // no name either. The loop does not stop at a match, so of two modules with the same name the
    // later one is linked.
    for (const auto& m : store.modules)
        if (!module.empty() && m->name == module) s->softwareModule = m;
    return s;
}

} // namespace

// An empty root gives an empty location and not a relative path; Deserialize then reports it as
// unreadable.
std::string ConfigStoreLocation(const std::string& iviRoot) {
    return iviRoot.empty() ? std::string() : JoinPath(JoinPath(iviRoot, "Data"), "IviConfigurationStore.xml");
}

HRESULT XmlConfigStore::Deserialize(const std::string& location) {
    std::optional<std::string> text;
    if (!location.empty()) text = ownfiles::readAll(location);
    if (!text) return kUnreadable;
    TiXmlDocument document;
    // The text is moved into the parser and must not be used afterwards. Excessive nesting gets
    // its own code, apart from plain syntax errors.
    switch (utils::parseBoundedXml(document, std::move(*text), kMaxConfigStoreDepth)) {
    case utils::XmlParse::TooDeep:
        return kConfigStoreRefused;
    case utils::XmlParse::Malformed:
        return kUnreadable;
    case utils::XmlParse::Parsed:
        break;
    }
    const TiXmlElement* root = document.RootElement();
    // The root name is compared with exact case. Every refusal happens before the lists are
    // cleared, so a failed read leaves the earlier records in place.
    if (!root || root->ValueStr() != "IviConfigurationStore") return DISP_E_TYPEMISMATCH;
    // Clearing makes a repeated read replace the content instead of adding to it. Records still
    // held elsewhere through a shared_ptr live on, but no longer belong to the store.
    sessions.clear();
    modules.clear();
    for (auto* m = root->FirstChildElement("SoftwareModule"); m; m = m->NextSiblingElement("SoftwareModule"))
        modules.push_back(readModule(*m));
    for (auto* s = root->FirstChildElement("DriverSession"); s; s = s->NextSiblingElement("DriverSession"))
        sessions.push_back(readSession(*s, *this));
    return S_OK;
}

} // namespace framework
