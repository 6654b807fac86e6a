#include "core/identity/SlotMap.h"

#include "link/json/JsonHelpers.h"

namespace {

// An existing string member that kept its old text was refused the new one (not valid UTF-8); a
// member of another kind is left as it is, as for any existing member.
bool stored(json_t* node, const std::string& text) {
    return node != nullptr && (!json_is_string(node) || jsonStringValue(node) == text);
}

} // namespace

SlotMap::SlotMap() : root_(json_object()) {}

SlotMap::~SlotMap() {
    json_decref(root_);
}

bool SlotMap::setText(std::int32_t slot, const std::string& text) {
    return stored(jsonSetStringAtPath(std::to_string(slot), text, root_), text);
}

bool SlotMap::setTexts(std::int32_t slot, const std::map<std::string, std::string>& texts) {
    json_t* nested = json_object();
    if (nested == nullptr) return false;
    bool allStored = true;
    for (const auto& [name, text] : texts) {
        allStored = stored(jsonSetStringAtPath(name, text, nested), text) && allStored;
    }
    // json_object_set_new takes the reference, also when it refuses the key.
    return json_object_set_new(root_, std::to_string(slot).c_str(), nested) == 0 && allStored;
}

std::string SlotMap::text() const {
    std::string out;
    jsonDumpToString(root_, out);
    return out;
}

std::string modelListText(const std::map<std::int32_t, std::string>& textBySlot) {
    std::string out;
    for (const auto& [slot, text] : textBySlot) {
        if (!out.empty()) out += ", ";
        out += "(" + std::to_string(slot) + ")" + text;
    }
    return out;
}
