#pragma once
// The product's attenuator collection.
class LibSwitchAttenuators {
public:
    virtual ~LibSwitchAttenuators() = default;
    // get_Item, get_Name and get_Count come with the collection part's own files.
};
