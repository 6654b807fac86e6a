#pragma once
// Short English texts of the product's and the IVI switch class's enum values, for error
// messages that name a value without a counterpart on the other side. Every table ends with the
// marker row {-200, "Undefined"}; a value that is not listed reads as "Undefined".
#include <cstdint>
#include <span>

namespace framework {

struct EnumText {
    std::int32_t value;
    const char* text;
};

inline constexpr std::int32_t kEnumTextEnd = -200;

std::span<const EnumText> PathCapabilityTexts();
std::span<const EnumText> ScanModeTexts();
std::span<const EnumText> IviScanModeTexts();
std::span<const EnumText> RelayStateTexts();
std::span<const EnumText> DetectionTexts();
std::span<const EnumText> TriggerInputTexts();
std::span<const EnumText> AdvancedOutputTexts();
std::span<const EnumText> IviTriggerInputTexts();
std::span<const EnumText> IviAdvancedOutputTexts();

// First row with the value, scanning up to the end marker; "Undefined" otherwise (-200 included).
const char* LookUpEnumText(std::span<const EnumText> table, std::int32_t value);

const char* GetPathCapabilityText(std::int32_t value);
const char* GetScanModeText(std::int32_t value);
const char* GetTriggerInputText(std::int32_t value);
const char* GetAdvancedOutputText(std::int32_t value);
const char* GetRelayStateText(std::int32_t value);
const char* GetDetectionText(std::int32_t value);
const char* GetIviScanModeText(std::int32_t value);
const char* GetIviTriggerInputText(std::int32_t value);
const char* GetIviAdvancedOutputText(std::int32_t value);

} // namespace framework
