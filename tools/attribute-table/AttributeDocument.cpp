#include "AttributeDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "driver/module/DriverObjectMap.h"
#include "ivic/attributes/AttributeTable.h"

namespace attrdoc {
namespace {

const char* typeName(ViInt32 code) {
    static constexpr const char* names[] = {"ViInt32",   "ViInt64",   "ViReal64",
                                            "ViBoolean", "ViSession", "ViString"};
    return names[code - 1];
}

template <class C> bool readsWithNullSession(const ivic::AttributeAccess<C>& access) {
    C value{};
    return access.get(VI_NULL, "", &value) >= VI_SUCCESS;
}
bool readsWithNullSession(const ivic::StringAccess& access) {
    char text[512];
    return access.get(VI_NULL, "", sizeof text, text) >= VI_SUCCESS;
}

// Whether the row reads with the session handle VI_NULL. A row that reaches past the session asks
// a driver object that is not initialised, and some of its properties refuse that.
bool readsWithoutSession(const ivic::AttributeRow& row) {
    if (row.appliesTo != ivic::AppliesTo::AnySession) return false;
    framework::CZeltoSwitchModule module{driver::driverObjectMap()}; // so that the driver class is found
    return std::visit([](const auto& access) { return readsWithNullSession(access); }, row.entry);
}

const char* appliesToText(const ivic::AttributeRow& row) {
    switch (row.appliesTo) {
    case ivic::AppliesTo::Session:
        return "session";
    case ivic::AppliesTo::AnySession:
        return readsWithoutSession(row) ? "session, or none (VI_NULL)" : "session";
    case ivic::AppliesTo::Channel:
        return "channel";
    case ivic::AppliesTo::Attenuator:
        return "attenuator";
    case ivic::AppliesTo::ParallelIO:
        return "parallel I/O port";
    }
    throw std::logic_error("an attribute applies to something unnamed");
}

bool writable(const ivic::AttributeEntry& entry) {
    return std::visit([](const auto& access) { return access.set != nullptr; }, entry);
}

std::string hex(ViStatus status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

void writeIntroduction(std::ostream& out, std::size_t total, std::size_t writableCount,
                       const std::vector<std::pair<std::string, std::size_t>>& sections) {
    out << "# IVI-C attributes\n\n"
        << "<!-- Printed by tools/attribute-table from the driver's attribute table and the macros of\n"
        << "     include/ZeltoSwitch.h; do not edit. Regenerate with: " << kRegenerateCommand << " -->\n\n"
        << total << " attributes (";
    for (std::size_t i = 0; i < sections.size(); ++i)
        out << (i ? ", " : "") << sections[i].second << " " << sections[i].first;
    out << "), " << writableCount << " of them read/write.\n\n"
        << "- **Type** names the accessor pair: `ZeltoSwitch_GetAttributeViInt32` and\n"
        << "  `ZeltoSwitch_SetAttributeViInt32` for ViInt32, and so on. Another type's accessor answers "
        << hex(ZELTOSWITCH_ERROR_INVALID_TYPE) << "\n"
        << "  (`ZELTOSWITCH_ERROR_INVALID_TYPE`); an ID that is not listed here answers "
        << hex(ZELTOSWITCH_ERROR_INVALID_ATTRIBUTE) << ".\n"
        << "- **Access**: a Set of a read-only attribute answers "
        << hex(ZELTOSWITCH_ERROR_ATTR_NOT_WRITEABLE) << " (`ZELTOSWITCH_ERROR_ATTR_NOT_WRITEABLE`).\n"
        << "- **Applies to**: a *session* attribute ignores `RepCapIdentifier`; one of *session, or none*\n"
        << "  can also be read with the session handle VI_NULL. A channel, attenuator or parallel I/O port\n"
        << "  attribute acts on the items `RepCapIdentifier` names: a Get reads the first, a Set writes\n"
        << "  each; include/ZeltoSwitch.h shows the names it takes.\n"
        << "- Switch class attributes (`IVISWTCH_ATTR_*`) take and give the class values "
           "(`IVISWTCH_VAL_*`),\n"
        << "  product attributes (`ZELTOSWITCH_ATTR_*`) the product values (`ZELTOSWITCH_VAL_*`).\n";
}

} // namespace

std::vector<AttributeName> attributeNamesIn(std::string_view header) {
    static const std::regex section(R"(^/\* -+ Attribute IDs: (.*?) -+ \*/\s*$)");
    static const std::regex define(R"(^#define ([A-Z]+_ATTR_[A-Z0-9_]+) ([0-9]+)\s*$)");
    std::vector<AttributeName> names;
    std::string current;
    std::istringstream lines{std::string(header)};
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, section))
            current = m[1];
        else if (std::regex_match(line, m, define))
            names.push_back({m[1], static_cast<ViAttr>(std::stoul(m[2])), current});
    }
    return names;
}

std::string attributeDocument(std::string_view header) {
    std::map<ViAttr, const AttributeName*> byId;
    const std::vector<AttributeName> names = attributeNamesIn(header);
    for (const AttributeName& name : names)
        if (!byId.emplace(name.id, &name).second)
            throw std::runtime_error("the header gives the ID " + std::to_string(name.id) + " two names");

    // Rows stay in the table's order, grouped by the header section of their names.
    std::vector<std::pair<std::string, std::vector<const ivic::AttributeRow*>>> sections;
    std::size_t writableCount = 0;
    for (const ivic::AttributeRow& row : ivic::attributeRows()) {
        auto found = byId.find(row.id);
        if (found == byId.end())
            throw std::runtime_error("the attribute " + std::to_string(row.id) +
                                     " has no macro in the header");
        const std::string& section = found->second->section;
        auto at =
            std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.first == section; });
        if (at == sections.end()) at = sections.insert(sections.end(), {section, {}});
        at->second.push_back(&row);
        writableCount += writable(row.entry);
        byId.erase(found);
    }
    if (!byId.empty())
        throw std::runtime_error("the header names " + byId.begin()->second->name +
                                 ", which the driver does not have");

    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const auto& [section, rows] : sections)
        counts.emplace_back(section.substr(0, section.find(" (")), rows.size());
    std::ostringstream out;
    writeIntroduction(out, ivic::attributeRows().size(), writableCount, counts);
    std::map<ViAttr, std::string> nameOf;
    for (const AttributeName& name : names)
        nameOf[name.id] = name.name;
    for (const auto& [section, rows] : sections) {
        out << "\n## " << capitalised(section) << "\n\n"
            << "| name | ID | type | access | applies to |\n"
            << "|---|---|---|---|---|\n";
        for (const ivic::AttributeRow* row : rows)
            out << "| `" << nameOf[row->id] << "` | " << row->id << " | "
                << typeName(attributeTypeCode(row->entry)) << " | "
                << (writable(row->entry) ? "read/write" : "read-only") << " | " << appliesToText(*row)
                << " |\n";
    }
    return out.str();
}

} // namespace attrdoc
