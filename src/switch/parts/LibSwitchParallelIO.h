#pragma once
// The product's parallel I/O port item, as its collection hands it out.
class LibSwitchParallelIO {
public:
    virtual ~LibSwitchParallelIO() = default;
    // The Data and OutputEnableMask properties come with the parallel I/O part's own files.
};
