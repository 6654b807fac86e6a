#pragma once
// The one implementation of the three collections: items owned in start-up order, found by name
// (trimmed, slot-qualified when the session has one card, letter case ignored), named by 1-based
// index, counted and listed. Each public operation runs in the method frame; the collections never
// talk to the instrument.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/frame/MethodFrame.h"
#include "core/session/ImpZeltoInherent.h"
#include "switch/parts/ItemList.h"

namespace collection {

// The call-line names of one collection class's framed operations.
struct MethodNames {
    std::string_view getItem;
    std::string_view getName;
    std::string_view getCount;
};

[[noreturn]] void raiseUnknownName(const ErrorManager& errors);
// 0x80047010 naming the index of get_Name.
[[noreturn]] void raiseInvalidIndex(const ErrorManager& errors, std::int32_t index);

} // namespace collection

template <class Lib, class Item> class ItemCollection : public Lib {
public:
    using ItemInterface = typename Lib::ItemInterface;

    ItemCollection(ImpZeltoInherent* core, const collection::MethodNames& names)
        : core(core), names_(names) {}

    ItemInterface* get_Item(std::string name) override {
        ItemInterface* found = nullptr;
        const frame::MethodSpec spec{names_.getItem, frame::kConnected, frame::Form::Plain, {}, false, false};
        frame::run(*core, spec, {{"name", std::string_view(name)}}, [&] {
            found = items.findIgnoringCase(core->QualifyName(name));
            if (!found) collection::raiseUnknownName(core->errorManager());
        });
        return found;
    }

    std::string get_Name(std::int32_t index) override {
        std::string result;
        const frame::MethodSpec spec{names_.getName, frame::kConnected, frame::Form::Plain, {}, false, false};
        frame::run(*core, spec, {{"index", index}}, [&] {
            const bool inRange = index >= 1 && static_cast<std::size_t>(index) <= items.size();
            const Item* item = inRange ? items.at(static_cast<std::size_t>(index) - 1) : nullptr;
            if (!item) collection::raiseInvalidIndex(core->errorManager(), index);
            result = item->name;
        });
        return result;
    }

    std::int32_t get_Count(std::int32_t& out) override {
        const frame::MethodSpec spec{names_.getCount, frame::kConnected};
        return frame::run(*core, spec, {}, [&] { out = static_cast<std::int32_t>(items.size()); });
    }

    // The item names in item order, joined by ","; outside the frame.
    void GetNameList(std::string& out) const {
        out.clear();
        for (const auto& item : items) {
            if (!item) continue;
            if (!out.empty()) out += ',';
            out += item->name;
        }
    }

    ImpZeltoInherent* core;
    ItemList<Item> items;

private:
    collection::MethodNames names_;
};
