#pragma once
// Which "slots" entry describes a simulated card. The entries are keyed by the slot numbers the user
// wrote (mainframe x 100 + slot), while a simulated card is numbered by the position of its
// mainframe's list among the slot lists: with "slots=(101=x)" the card of mainframe 1 is the first
// simulated mainframe's card, slot 1.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

// The model text of the entry for the simulated card numbered slot, or null. An entry matches when
// its key is the slot's decimal text or names the same number; otherwise, when every slot list has
// keyed entries (so the position of each mainframe's list is known), the entry whose mainframe's list
// holds the card.
const std::string* simulatedSlotModel(const std::map<std::string, std::string>& slotMap,
                                      const std::deque<std::string>& slotLists, std::int32_t slot);
