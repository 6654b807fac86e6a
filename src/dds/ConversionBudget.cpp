/*
 * Keeps three separate totals for one reply and throws DDSException when a charge would pass its
 * bound. Single charges go through spend, while collectMembers lends the remainders to the JSON
 * walk and books what it used.
 */
#include "dds/ConversionBudget.h"

#include "dds/DDSException.h"
#include "link/json/JsonHelpers.h"

namespace {

[[noreturn]] void fail(std::size_t bound, const char* what) {
    throw DDSException(std::string("The reply holds more than ") + std::to_string(bound) + " " + what);
}

void spend(std::size_t& spent, std::size_t bound, std::size_t count, const char* what) {
    // Subtracting avoids overflow, since spent never exceeds bound. With bound 10 and 7 spent, 3
    // passes but 4 throws and spent stays 7.
    if (count > bound - spent) fail(bound, what);
    spent += count;
}

constexpr const char* kValues = "values";
constexpr const char* kBytes = "bytes";
constexpr const char* kGathered = "members of nested objects";

} // namespace

void ConversionBudget::spendValues(std::size_t count) {
    spend(values_, maxValues, count, kValues);
}

void ConversionBudget::spendBytes(std::size_t count) {
    spend(bytes_, maxBytes, count, kBytes);
}

void ConversionBudget::spendGathered(std::size_t count) {
    spend(gathered_, maxValues, count, kGathered);
}

void ConversionBudget::collectMembers(std::map<std::string, json_t*>& out, json_t* object) {
    JsonCollectLimit left{maxValues - gathered_, maxBytes - bytes_};
    const bool whole = jsonCollectMembers(out, object, left);
    // Booked before the throw, so a walk cut short still counts.
    gathered_ = maxValues - left.members;
    bytes_ = maxBytes - left.keyBytes;
    if (!whole) fail(left.members == 0 ? maxValues : maxBytes, left.members == 0 ? kGathered : kBytes);
}
