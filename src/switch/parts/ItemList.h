#pragma once
// The items of a repeated-capability collection: owned, in the order they were appended, deleted
// in that order when the collection is emptied or destroyed, and found by name through an index of
// their names. The index is made on the first look-up after the items changed (a look-up walking a
// card's hundred thousand channels took a millisecond); like the items it is used under the
// session lock.
#include <memory>
#include <string_view>
#include <vector>

#include "link/utils/NameTable.h"

template <class Item> class ItemList {
public:
    ItemList() = default;
    ~ItemList() { clear(); }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    void append(std::unique_ptr<Item> item) {
        items_.push_back(std::move(item));
        indexed_ = false;
    }
    void reserve(std::size_t n) { items_.reserve(n); }
    void clear() {
        indexed_ = false;
        for (auto& item : items_)
            item.reset();
        items_.clear();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Item* at(std::size_t i) const { return items_.at(i).get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // The first item whose name is `name`, letter case ignored (ASCII only); null when none. An
    // item keeps its name while it is in the list.
    Item* findIgnoringCase(std::string_view name) const {
        if (!indexed_) {
            byName_.reset(items_.size());
            for (const auto& item : items_)
                if (item) byName_.insert(item->name, item.get());
            indexed_ = true;
        }
        return byName_.find(name);
    }

private:
    std::vector<std::unique_ptr<Item>> items_;
    mutable utils::NameTable<Item*, utils::CaselessText> byName_;
    mutable bool indexed_ = false;
};
