#pragma once
// The value of the DriverSetup key "slots": a parenthesised list of slot numbers (mainframe × 100 +
// slot), single or as ranges "a-b", each optionally followed by "=" and a text for the slot map.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ErrorManager;

namespace options {

// The largest mainframe number a slot list may name: it bounds the per-mainframe table and the
// length of a range.
constexpr int kMaxMainframe = 99;

// Appends the slot lists of the value to slotLists and its texts to slotMap. A malformed item, a
// number beyond the bound, a range whose start is not below its end or a slot given twice raises
// 0x8004704C with the whole value as insert. mainframes, when given, gets the mainframe number of each list
// appended.
void parseSlotList(const ErrorManager& errors, const std::string& value, std::vector<std::string>& slotLists,
                   std::map<std::string, std::string>& slotMap,
                   std::vector<std::int32_t>* mainframes = nullptr);

} // namespace options
