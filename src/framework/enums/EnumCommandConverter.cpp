/*
 * Translates enum values to command texts and back by picking the entry for the model, then
 * searching one of its two maps. A false return leaves the output untouched. The single converter
 * built here serves VARIANT_BOOL and is made once, then shared by reference.
 */
#include "framework/enums/EnumCommandConverter.h"

#include "framework/text/AsciiText.h"

namespace framework {

template <typename T>
bool CEnumCommandConverter<T>::ValueToCommand(const std::string& model, std::int32_t value,
                                              std::string& command) const {
    const CEnumCommand<T>* entry = map_.Find(model);
    if (!entry) return false;
    auto it = entry->ValueToCommandMap().find(static_cast<T>(value));
    // Guards against narrowing: 65537 cast to short becomes 1 and finds an entry, but 1 differs
    // from 65537, so the value is refused.
    if (it == entry->ValueToCommandMap().end() || static_cast<std::int32_t>(it->first) != value) return false;
    command = it->second;
    return true;
}

template <typename T>
bool CEnumCommandConverter<T>::CommandToValue(const std::string& model, const std::string& command,
                                              std::int32_t& value) const {
    const CEnumCommand<T>* entry = map_.Find(model);
    if (!entry) return false;
    auto it = entry->CommandToValueMap().find(text::trim(command));
    if (it == entry->CommandToValueMap().end()) return false;
    value = it->second;
    return true;
}

// The template bodies are in this source file, so another value type needs its own instantiation
// here.
template class CEnumCommandConverter<short>;

const IEnumCommandConverter& VariantBoolConverter() {
    static const CEnumCommandConverter<short> converter = [] {
        std::vector<std::unique_ptr<CEnumCommand<short>>> entries;
        // Order matters: both 1 and -1 are written "1", and the later item wins the reverse map,
        // so "1" reads back as -1. The empty model name makes the entry serve every model.
        entries.push_back(std::make_unique<CEnumCommand<short>>(
            std::string(), std::vector<CEnumCommand<short>::Item>{{1, {"1"}}, {-1, {"1"}}, {0, {"0"}}}));
        return CEnumCommandConverter<short>(std::move(entries), ModelFamilyTable{});
    }();
    return converter;
}

const IEnumCommandConverter* FindEnumCommandConverter(const std::string& typeName,
                                                      const std::string& /*memberKey*/) {
    // The switch enums are known by name too, but none of them is written in a command.
    return text::equalsIgnoreCase(typeName, "VARIANT_BOOL") ? &VariantBoolConverter() : nullptr;
}

namespace {
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool converterMadeAtLoad = (VariantBoolConverter(), true);
} // namespace

} // namespace framework
