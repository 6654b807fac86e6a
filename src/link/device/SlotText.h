#pragma once
// Reading the slot texts that name cards: "slot1_2,1_3", "305,306", "inst2", "slot3,4".
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ErrorManager;

// The items of a slot list. When the first item is of the "slot" form, later items that name no
// form of their own inherit it ("slot1_2,1_3" names slot1_2 and slot1_3); empty items stay empty.
std::deque<std::string> slotListItems(const std::string& slotText);

// The decimal number at the start of the text; 0 when it starts with no digit or does not fit.
std::int32_t leadingNumber(std::string_view text);

// Every decimal digit of the text, in order.
std::string allDigits(std::string_view text);

// The card name an item of a slot list stands for: an item holding "slot" or "inst" as written,
// a number n as "slot" n / 100 "_" n % 100 (305 names slot3_5). Anything else raises
// InternalException 0x80047060 "Unknown resource." with the texts of errors (may be null).
std::string cardNameOfSlotItem(const std::string& item, const ErrorManager* errors = nullptr);
// The same name, or none where cardNameOfSlotItem raises.
std::optional<std::string> cardNameOf(const std::string& item);

// The cards the items of the slot text name, in order; items that name no card are left out.
std::vector<std::string> cardNamesOf(const std::string& slotText);

// Whether two items of the slot text name one card ("slot0_1,0_1", "305,slot3_5"): opened as two,
// one card would answer for both.
bool namesACardTwice(const std::string& slotText);

bool holds(std::string_view text, std::string_view part);
