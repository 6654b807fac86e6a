/*
 * Builds four tables that pair class values with product values and carry the texts for reporting
 * a value without a counterpart. Each table is a const static made at load, so callers can hold on
 * to the reference.
 */
#include "driver/object/EnumMapping.h"

#include "framework/enums/EnumTexts.h"

namespace driver {

namespace {
// Fills the classText place of the path capability table, so that the pointer there is not null;
// the value passed in is ignored.
const char* noText(std::int32_t) {
    return "Undefined";
}
} // namespace

// Class 1 pairs with product 100, and so on up to 6 with 105. Product values 106 and 107 have no
// row, so toClass returns false for them.
const EnumMapping& pathCapabilityMapping() {
    static const EnumMapping m{{{1, 100}, {2, 101}, {3, 102}, {4, 103}, {5, 104}, {6, 105}},
                               noText,
                               framework::GetPathCapabilityText,
                               "Can Connect",
                               framework::PathCapabilityTexts()};
    return m;
}

// A plain cast would pick the wrong mode: class 0 is product 2, class 1 is product 0 and class 2
// is product 1.
const EnumMapping& scanModeMapping() {
    static const EnumMapping m{{{0, 2}, {1, 0}, {2, 1}},
                               framework::GetIviScanModeText,
                               framework::GetScanModeText,
                               "Scan mode",
                               framework::ScanModeTexts()};
    return m;
}

// The numbers agree on both sides, but the table still refuses others, such as 4.
const EnumMapping& triggerInputMapping() {
    static const EnumMapping m{{{1, 1}, {2, 2}, {3, 3}},
                               framework::GetIviTriggerInputText,
                               framework::GetTriggerInputText,
                               "Scan trigger input",
                               framework::TriggerInputTexts()};
    return m;
}

// Class value 1 has no row, so toProduct returns false for it.
const EnumMapping& advancedOutputMapping() {
    static const EnumMapping m{{{0, 0}, {2, 2}},
                               framework::GetIviAdvancedOutputText,
                               framework::GetAdvancedOutputText,
                               "Scan advanced output",
                               framework::AdvancedOutputTexts()};
    return m;
}

namespace {
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool mappingsMadeAtLoad =
    (pathCapabilityMapping(), scanModeMapping(), triggerInputMapping(), advancedOutputMapping(), true);
} // namespace

} // namespace driver
