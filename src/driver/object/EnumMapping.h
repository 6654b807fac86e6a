#pragma once
// The value tables between the product's and the IVI class's enumerations, read both ways by the
// class interfaces. A value without a counterpart is refused with the framework's message: 11 for
// a class value going in, 49 for a product value coming out.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ComTypes.h"

namespace driver {

struct EnumMapping {
    std::vector<std::pair<LONG, LONG>> rows; // {class value, product value}
    const char* (*classText)(std::int32_t);
    const char* (*productText)(std::int32_t);
    const char* setting; // the setting named when a product value has no class value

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
};

const EnumMapping& pathCapabilityMapping();
const EnumMapping& scanModeMapping();
const EnumMapping& triggerInputMapping();
const EnumMapping& advancedOutputMapping();

} // namespace driver
