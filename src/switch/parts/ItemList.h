#pragma once
// The items of a repeated-capability collection: owned, in the order they were appended, deleted
// in that order when the collection is emptied or destroyed.
#include <memory>
#include <vector>

template <class Item> class ItemList {
public:
    ItemList() = default;
    ~ItemList() { clear(); }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    void append(std::unique_ptr<Item> item) { items_.push_back(std::move(item)); }
    void reserve(std::size_t n) { items_.reserve(n); }
    void clear() {
        for (auto& item : items_)
            item.reset();
        items_.clear();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Item* at(std::size_t i) const { return items_.at(i).get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<Item>> items_;
};
