#pragma once
// The shape of the three repeated-capability collections (channels, attenuators, parallel I/O
// ports): the item of a name, the name of the n-th item (from 1), the number of items, and the
// bindings by which the COM layer reaches them.
#include <cstdint>
#include <string>

#include "core/capabilities/IndexedPropertyBinding.h"
#include "core/capabilities/PropertyBinding.h"

template <class ItemType> class LibSwitchCollection {
public:
    using ItemInterface = ItemType;

    LibSwitchCollection()
        : Count{this, &LibSwitchCollection::get_Count, nullptr}, Item{this, &LibSwitchCollection::get_Item},
          Name{this, &LibSwitchCollection::get_Name} {}
    virtual ~LibSwitchCollection() = default;
    LibSwitchCollection(const LibSwitchCollection&) = delete;
    LibSwitchCollection& operator=(const LibSwitchCollection&) = delete;

    // The item whose name equals the trimmed, qualified name, ignoring letter case; the collection
    // keeps it. An unknown name raises 0x80047065.
    virtual ItemType* get_Item(std::string name) = 0;
    // An index outside 1 .. count raises 0x80047010.
    virtual std::string get_Name(std::int32_t index) = 0;
    virtual std::int32_t get_Count(std::int32_t& out) = 0;

    PropertyBinding<LibSwitchCollection, std::int32_t> Count;
    IndexedPropertyBinding<LibSwitchCollection, std::string, ItemType*> Item;
    IndexedPropertyBinding<LibSwitchCollection, std::int32_t, std::string> Name;
};
