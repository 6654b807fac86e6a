#include "core/options/SlotList.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/options/OptionValues.h"

namespace options {

namespace {

constexpr int kMaxSlotNumber = kMaxMainframe * 100 + 99;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number the text starts with; none when it starts otherwise or exceeds the bound.
std::optional<int> leadingNumber(std::string_view text) {
    if (text.empty() || !isDigit(text.front())) return std::nullopt;
    int n = 0;
    for (std::size_t i = 0; i < text.size() && isDigit(text[i]); ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > kMaxSlotNumber) return std::nullopt;
    }
    return n;
}

// The text between the first "(" and the last ")". Without a "(" the first character is taken as
// the opening one; without a ")" after it the text runs to the end. The value is not empty.
std::string_view listText(std::string_view value) {
    const std::size_t open = value.find('(');
    const std::size_t start = (open == std::string_view::npos ? 0 : open) + 1;
    const std::size_t close = value.rfind(')');
    if (close == std::string_view::npos || close < start) return value.substr(start);
    return value.substr(start, close - start);
}

class PerMainframe {
public:
    // Whether the slot (mainframe × 100 + slot) was given before in this value; marks it given.
    bool givenBefore(int mainframe, int slot) {
        const std::size_t index = static_cast<std::size_t>(mainframe) * 100 + static_cast<std::size_t>(slot);
        if (given_.size() <= index) given_.resize(index + 1);
        const bool before = given_[index];
        given_[index] = true;
        return before;
    }
    void append(int mainframe, const std::string& text) {
        if (lists_.size() <= static_cast<std::size_t>(mainframe)) lists_.resize(mainframe + 1);
        std::string& list = lists_[mainframe];
        if (!list.empty()) list += ',';
        list += text;
    }
    void moveTo(std::vector<std::string>& slotLists, std::vector<std::int32_t>* mainframes) {
        for (std::size_t mainframe = 0; mainframe < lists_.size(); ++mainframe) {
            if (lists_[mainframe].empty()) continue;
            slotLists.push_back(std::move(lists_[mainframe]));
            if (mainframes) mainframes->push_back(static_cast<std::int32_t>(mainframe));
        }
    }

private:
    std::vector<std::string> lists_;
    std::vector<bool> given_;
};

} // namespace

void parseSlotList(const ErrorManager& errors, const std::string& value, std::vector<std::string>& slotLists,
                   std::map<std::string, std::string>& slotMap, std::vector<std::int32_t>* mainframes) {
    if (value.empty()) raiseBadValue(errors, value);
    const auto number = [&](std::string_view text) {
        const std::optional<int> n = leadingNumber(text);
        if (!n) raiseBadValue(errors, value);
        return *n;
    };
    PerMainframe lists;
    // A slot given twice would open one card as two, or keep the first model and drop the other card
    // without a word: refused like any other value that names no card list.
    const auto give = [&](int mainframe, int slot) {
        if (lists.givenBefore(mainframe, slot)) raiseBadValue(errors, value);
    };
    const std::string_view list = listText(value);
    std::size_t p = 0;
    while (true) {
        const std::size_t comma = list.find(',', p);
        const std::string_view item = list.substr(p, comma == std::string_view::npos ? comma : comma - p);
        const std::size_t eq = item.find('=');
        const std::size_t dash = item.find('-');
        if (dash != std::string_view::npos && dash < eq) {
            const int first = number(item.substr(0, dash));
            const int last = number(item.substr(dash + 1, eq == std::string_view::npos ? eq : eq - dash - 1));
            if (first >= last) raiseBadValue(errors, value);
            const std::string text(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
            std::string run;
            for (int i = first; i <= last; ++i) {
                give(first / 100, i % 100);
                if (i > first) run += ',';
                run += std::to_string(i % 100);
                if (!text.empty()) slotMap.emplace(std::to_string(i), text);
            }
            lists.append(first / 100, run);
        } else {
            const int n = number(item.substr(0, eq));
            give(n / 100, n % 100);
            if (eq != std::string_view::npos)
                slotMap.emplace(std::string(item.substr(0, eq)), item.substr(eq + 1));
            lists.append(n / 100, std::to_string(n % 100));
        }
        if (comma == std::string_view::npos) break;
        p = comma + 1;
    }
    lists.moveTo(slotLists, mainframes);
}

} // namespace options
