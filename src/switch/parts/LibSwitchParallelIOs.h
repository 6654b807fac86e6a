#pragma once
// The product's parallel I/O collection.
class LibSwitchParallelIOs {
public:
    virtual ~LibSwitchParallelIOs() = default;
    // get_Item, get_Name and get_Count come with the collection part's own files.
};
