#pragma once
// Converters between enum values and their constant names in the type library, one per enum of
// the switch interfaces. Nothing in the driver needs them yet; they exist for tools and traces
// that name values as the type library does.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace framework {

class IEnumNameConverter {
public:
    virtual ~IEnumNameConverter() = default;
    virtual bool ValueToName(std::int32_t value, std::string& name) const = 0;
    virtual bool NameToValue(const std::string& name, std::int32_t& value) const = 0;
};

template <typename E> class CEnumNameConverter : public IEnumNameConverter {
public:
    explicit CEnumNameConverter(const std::vector<std::pair<E, std::string>>& constants) {
        for (const auto& [value, name] : constants) {
            valueToName_.emplace(value, name);
            nameToValue_[name] = value;
        }
    }
    bool ValueToName(std::int32_t value, std::string& name) const override {
        auto it = valueToName_.find(static_cast<E>(value));
        if (it == valueToName_.end()) return false;
        name = it->second;
        return true;
    }
    bool NameToValue(const std::string& name, std::int32_t& value) const override {
        auto it = nameToValue_.find(name);
        if (it == nameToValue_.end()) return false;
        value = static_cast<std::int32_t>(it->second);
        return true;
    }

private:
    std::unordered_map<E, std::string> valueToName_;
    std::unordered_map<std::string, E> nameToValue_;
};

// The converter of one of the eleven switch enums by its type-library name, or null.
const IEnumNameConverter* EnumNameConverter(const std::string& enumName);

} // namespace framework
