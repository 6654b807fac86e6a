#include "dds/ConversionBudget.h"

#include <string>

#include "dds/DDSException.h"

namespace {

void spend(std::size_t& spent, std::size_t count, const char* what) {
    if (count > ConversionBudget::maxValues - spent)
        throw DDSException(std::string("The reply holds more than ") +
                           std::to_string(ConversionBudget::maxValues) + " " + what);
    spent += count;
}

} // namespace

void ConversionBudget::spendValues(std::size_t count) {
    spend(values_, count, "values");
}

void ConversionBudget::spendGathered(std::size_t count) {
    spend(gathered_, count, "members of nested objects");
}
