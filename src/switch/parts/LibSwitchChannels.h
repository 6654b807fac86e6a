#pragma once
// The class-compliant channel collection.
class LibSwitchChannels {
public:
    virtual ~LibSwitchChannels() = default;
    // get_Item, get_Name and get_Count come with the collection part's own files.
};
