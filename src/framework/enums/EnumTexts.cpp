/*
 * Turns integer enum values into short literals through constant tables, one per enum. The
 * single-value getters each hand their own table to one shared linear search, while the table
 * getters lend out the same arrays as spans, marker row included. Nothing is allocated or changed
 * at run time, so the spans and the texts stay valid for the life of the program. A new value
 * needs a row ahead of the marker row, because the search stops there.
 */
#include "framework/enums/EnumTexts.h"

namespace framework {
namespace {

// clang-format off
constexpr EnumText kPathCapability[] = {
    {100, "Path available"}, {101, "Path exists"}, {102, "Path unsupported"}, {103, "Resource in use"},
    {104, "Source conflict"}, {105, "Channel not available"}, {106, "First channel unknown"},
    {107, "Second channel unknown"}, {108, "Cannot connect to itself"}, {109, "Wire mode mismatch"},
    {kEnumTextEnd, "Undefined"}};

// The product numbers its scan modes differently from the class: 2 is "None" here.
constexpr EnumText kScanMode[] = {
    {2, "None"}, {0, "Break before make"}, {1, "Break after make"}, {kEnumTextEnd, "Undefined"}};

// Not interchangeable with kScanMode: 1 reads "Break before make" here but "Break after make"
// there, so the table must match the side the value came from.
constexpr EnumText kIviScanMode[] = {
    {0, "None"}, {1, "Break before make"}, {2, "Break after make"}, {kEnumTextEnd, "Undefined"}};

// Rows need not be sorted by value (602 stands before 601), since the search compares them one
// after another.
constexpr EnumText kRelayState[] = {
    {600, "Open"}, {602, "Commanded open"}, {601, "Closed"}, {603, "Commanded closed"},
    {1004, "Indeterminate"}, {kEnumTextEnd, "Undefined"}};

// Numbers are unique only within a table: 1000 is "Rise" here and "BPL0" in the trigger tables.
constexpr EnumText kDetection[] = {
    {1000, "Rise"}, {1001, "Fall"}, {1002, "High"}, {1003, "Low"}, {kEnumTextEnd, "Undefined"}};

// Differs from kAdvancedOutput at the edges: 1, 3 and 1120 are listed only here, 0 and 1121 only
// there.
constexpr EnumText kTriggerInput[] = {
    {1, "Immediate"}, {2, "External"}, {3, "SW trigger"}, {1200, "LXISync"},
    {1000, "BPL0"}, {1001, "BPL1"}, {1002, "BPL2"}, {1003, "BPL3"},
    {1004, "BPL4"}, {1005, "BPL5"}, {1006, "BPL6"}, {1007, "BPL7"},
    {1100, "PXI0"}, {1101, "PXI1"}, {1102, "PXI2"}, {1103, "PXI3"},
    {1104, "PXI4"}, {1105, "PXI5"}, {1106, "PXI6"}, {1107, "PXI7"},
    {1120, "PXIe_DStarB"}, {125, "PXIStar"}, {kEnumTextEnd, "Undefined"}};

constexpr EnumText kAdvancedOutput[] = {
    {0, "None"}, {2, "External"}, {1200, "LXISync"},
    {1000, "BPL0"}, {1001, "BPL1"}, {1002, "BPL2"}, {1003, "BPL3"},
    {1004, "BPL4"}, {1005, "BPL5"}, {1006, "BPL6"}, {1007, "BPL7"},
    {1100, "PXI0"}, {1101, "PXI1"}, {1102, "PXI2"}, {1103, "PXI3"},
    {1104, "PXI4"}, {1105, "PXI5"}, {1106, "PXI6"}, {1107, "PXI7"},
    {1121, "PXIe_DStarC"}, {125, "PXIStar"}, {kEnumTextEnd, "Undefined"}};

// The numbered lines run without gaps, TTL from 111 and RTSI from 140: 114 is TTL3 (114 - 111) and
// 146 is RTSI6. The 1000 and 1100 ranges of kTriggerInput are absent, so 1000 reads "Undefined"
// here.
constexpr EnumText kIviTriggerInput[] = {
    {1, "Immediate"}, {2, "External"}, {3, "SW trigger"},
    {111, "TTL0"}, {112, "TTL1"}, {113, "TTL2"}, {114, "TTL3"},
    {115, "TTL4"}, {116, "TTL5"}, {117, "TTL6"}, {118, "TTL7"},
    {119, "ECL0"}, {120, "ECL1"}, {125, "PXIStar"},
    {140, "RTSI0"}, {141, "RTSI1"}, {142, "RTSI2"}, {143, "RTSI3"},
    {144, "RTSI4"}, {145, "RTSI5"}, {146, "RTSI6"}, {kEnumTextEnd, "Undefined"}};

constexpr EnumText kIviAdvancedOutput[] = {
    {0, "None"}, {2, "External"}, {5, "GPIBSRQ"},
    {111, "TTL0"}, {112, "TTL1"}, {113, "TTL2"}, {114, "TTL3"},
    {115, "TTL4"}, {116, "TTL5"}, {117, "TTL6"}, {118, "TTL7"},
    {119, "ECL0"}, {120, "ECL1"}, {125, "PXIStar"},
    {140, "RTSI0"}, {141, "RTSI1"}, {142, "RTSI2"}, {143, "RTSI3"},
    {144, "RTSI4"}, {145, "RTSI5"}, {146, "RTSI6"}, {kEnumTextEnd, "Undefined"}};
// clang-format on

} // namespace

// The span covers the marker row too: this table has ten values and a size of 11.
std::span<const EnumText> PathCapabilityTexts() {
    return kPathCapability;
}
std::span<const EnumText> ScanModeTexts() {
    return kScanMode;
}
std::span<const EnumText> IviScanModeTexts() {
    return kIviScanMode;
}
std::span<const EnumText> RelayStateTexts() {
    return kRelayState;
}
std::span<const EnumText> DetectionTexts() {
    return kDetection;
}
std::span<const EnumText> TriggerInputTexts() {
    return kTriggerInput;
}
std::span<const EnumText> AdvancedOutputTexts() {
    return kAdvancedOutput;
}
std::span<const EnumText> IviTriggerInputTexts() {
    return kIviTriggerInput;
}
std::span<const EnumText> IviAdvancedOutputTexts() {
    return kIviAdvancedOutput;
}

// The returned pointer is a literal that the caller must not free, and it is not null as long as
// the rows have texts.
const char* LookUpEnumText(std::span<const EnumText> table, std::int32_t value) {
    for (const EnumText& row : table) {
        if (row.value == kEnumTextEnd) break;
        if (row.value == value) return row.text;
    }
    // Reached at the marker row, and also for an empty span or one without a marker, where the
    // loop simply runs out.
    return "Undefined";
}

const char* GetPathCapabilityText(std::int32_t v) {
    return LookUpEnumText(kPathCapability, v);
}
const char* GetScanModeText(std::int32_t v) {
    return LookUpEnumText(kScanMode, v);
}
const char* GetTriggerInputText(std::int32_t v) {
    return LookUpEnumText(kTriggerInput, v);
}
const char* GetAdvancedOutputText(std::int32_t v) {
    return LookUpEnumText(kAdvancedOutput, v);
}
const char* GetRelayStateText(std::int32_t v) {
    return LookUpEnumText(kRelayState, v);
}
const char* GetDetectionText(std::int32_t v) {
    return LookUpEnumText(kDetection, v);
}
const char* GetIviScanModeText(std::int32_t v) {
    return LookUpEnumText(kIviScanMode, v);
}
const char* GetIviTriggerInputText(std::int32_t v) {
    return LookUpEnumText(kIviTriggerInput, v);
}
const char* GetIviAdvancedOutputText(std::int32_t v) {
    return LookUpEnumText(kIviAdvancedOutput, v);
}

} // namespace framework
