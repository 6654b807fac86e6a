#pragma once
// The class-compliant path interface.
class LibSwitchPath {
public:
    virtual ~LibSwitchPath() = default;
    // Connect, Disconnect, SetPath, GetPath, CanConnect and the debounce operations come with the
    // path capability's own files.
};
