#pragma once
// The value tables between the product's and the IVI class's enumerations, read both ways by the
// class interfaces, and the product's enumeration itself, which the product interfaces hold their
// arguments to. A value without a counterpart is refused with the framework's message: 11 for a
// value going in (a class value without a product one, a number outside the product's
// enumeration), 49 for a product value coming out.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "framework/enums/EnumTexts.h"
#include "platform/ComTypes.h"

namespace driver {

struct EnumMapping {
    std::vector<std::pair<LONG, LONG>> rows; // {class value, product value}
    const char* (*classText)(std::int32_t);
    const char* (*productText)(std::int32_t);
    const char* setting; // the setting named when a product value has no class value
    // Every value of the product's enumeration: its text table, which lists each one.
    std::span<const framework::EnumText> productValues;

    bool toProduct(LONG classValue, LONG& product) const {
        for (auto [c, p] : rows)
            if (c == classValue) return product = p, true;
        return false;
    }
    bool toClass(LONG productValue, LONG& classValue) const {
        for (auto [c, p] : rows)
            if (p == productValue) return classValue = c, true;
        return false;
    }
    bool isProduct(LONG value) const {
        for (const framework::EnumText& row : productValues)
            if (row.value != framework::kEnumTextEnd && row.value == value) return true;
        return false;
    }
};

const EnumMapping& pathCapabilityMapping();
const EnumMapping& scanModeMapping();
const EnumMapping& triggerInputMapping();
const EnumMapping& advancedOutputMapping();

} // namespace driver
