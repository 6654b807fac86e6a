#pragma once
// Converters between enum values and the texts an instrument command uses, per instrument model,
// and the registry that finds them by enum type name.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/tree/ModelFamilyTable.h"

namespace framework {

class IEnumCommandConverter {
public:
    virtual ~IEnumCommandConverter() = default;
    virtual bool ValueToCommand(const std::string& model, std::int32_t value, std::string& command) const = 0;
    virtual bool CommandToValue(const std::string& model, const std::string& command,
                                std::int32_t& value) const = 0;
    virtual std::int32_t LongestCommandLength() const = 0;
};

// An entry that serves one model, one family (expanded to its models) or, with an empty name,
// every model.
class CModelBasedType {
public:
    explicit CModelBasedType(std::string model) : model_(std::move(model)) {}
    virtual ~CModelBasedType() = default;
    // Whether an entry already standing for a model stays when this entry's family covers it.
    virtual bool DefersTo(const CModelBasedType& /*existing*/) const { return true; }
    const std::string& Model() const { return model_; }

private:
    std::string model_;
};

template <typename T> class CEnumCommand : public CModelBasedType {
public:
    struct Item {
        T value;
        std::vector<std::string> commands; // the first is what the value is written as
    };
    CEnumCommand(std::string model, const std::vector<Item>& items) : CModelBasedType(std::move(model)) {
        for (const Item& item : items) {
            valueToCommand_[item.value] = item.commands.empty() ? std::string() : item.commands.front();
            for (const std::string& c : item.commands)
                commandToValue_[c] = item.value;
        }
    }
    const std::unordered_map<T, std::string>& ValueToCommandMap() const { return valueToCommand_; }
    const std::unordered_map<std::string, T>& CommandToValueMap() const { return commandToValue_; }

private:
    std::unordered_map<T, std::string> valueToCommand_;
    std::unordered_map<std::string, T> commandToValue_;
};

// Entries by model name; owns every entry it was given, stored or not.
template <typename Entry> class CModelBasedMap {
public:
    CModelBasedMap(std::vector<std::unique_ptr<Entry>> entries, const ModelFamilyTable& models) {
        for (auto& owned : entries) {
            Entry* e = owned.get();
            all_.push_back(std::move(owned));
            const std::string& name = e->Model();
            if (name.empty() || models.isModel(name)) {
                byModel_[name] = e;
            } else if (auto fam = models.families.find(name); fam != models.families.end()) {
                for (const std::string& model : fam->second) {
                    auto [it, fresh] = byModel_.try_emplace(model, e);
                    if (!fresh && !e->DefersTo(*it->second)) it->second = e;
                }
            }
        }
    }
    // The model's own entry, else the entry for every model, else null.
    const Entry* Find(const std::string& model) const {
        if (auto it = byModel_.find(model); it != byModel_.end()) return it->second;
        if (auto it = byModel_.find(std::string()); it != byModel_.end()) return it->second;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Entry>>& All() const { return all_; }

private:
    std::vector<std::unique_ptr<Entry>> all_;
    std::unordered_map<std::string, Entry*> byModel_;
};

template <typename T> class CEnumCommandConverter : public IEnumCommandConverter {
public:
    CEnumCommandConverter(std::vector<std::unique_ptr<CEnumCommand<T>>> entries,
                          const ModelFamilyTable& models)
        : map_(std::move(entries), models) {
        for (const auto& e : map_.All())
            for (const auto& [command, value] : e->CommandToValueMap())
                longest_ = std::max<std::int32_t>(longest_, static_cast<std::int32_t>(command.size()));
    }
    bool ValueToCommand(const std::string& model, std::int32_t value, std::string& command) const override;
    bool CommandToValue(const std::string& model, const std::string& command,
                        std::int32_t& value) const override;
    std::int32_t LongestCommandLength() const override { return longest_; }

private:
    CModelBasedMap<CEnumCommand<T>> map_;
    std::int32_t longest_ = 0;
};

// The one converter of this driver: VARIANT_BOOL, written "1" for true (1 or -1) and "0" for false.
const IEnumCommandConverter& VariantBoolConverter();

// The converter of an enum type name (case-insensitive), or null. The member key of the running
// call is accepted for model-specific registries; this one does not need it.
const IEnumCommandConverter* FindEnumCommandConverter(const std::string& typeName,
                                                      const std::string& memberKey);

} // namespace framework
