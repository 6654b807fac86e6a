#pragma once
// Which "slots" entry describes a simulated card. The entries are keyed by the slot numbers the user
// wrote (mainframe x 100 + slot), and a simulated card carries the number of its entry.
#include <cstdint>
#include <map>
#include <string>

// The model text of the entry for the simulated card numbered slot, or null. An entry matches when
// its key is the slot's decimal text or names the same number ("0103" for 103).
const std::string* simulatedSlotModel(const std::map<std::string, std::string>& slotMap, std::int32_t slot);
