#pragma once
// Per-card answers reported as one text: the JSON text of an object with one member per card,
// named by the card's slot number (mainframe number x 100 + slot), and the "(slot)text" list of
// the texts the module definitions give.
#include <jansson.h>

#include <cstdint>
#include <map>
#include <string>

class SlotMap {
public:
    SlotMap();
    ~SlotMap();
    SlotMap(const SlotMap&) = delete;
    SlotMap& operator=(const SlotMap&) = delete;

    // Cards with the same slot number share one member: a later text replaces the earlier one.
    // False when the text could not be stored (it is not valid UTF-8).
    bool setText(std::int32_t slot, const std::string& text);
    // The member becomes an object of texts, one per member of `texts`, in its order.
    bool setTexts(std::int32_t slot, const std::map<std::string, std::string>& texts);

    std::string text() const;

private:
    json_t* root_;
};

// "(103)name, (105)name" in ascending slot order; "" for an empty map.
std::string modelListText(const std::map<std::int32_t, std::string>& textBySlot);
