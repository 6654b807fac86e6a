#pragma once
// How the C face reaches its driver object's stop line without the session's lock, before a stop
// queues for the session (see platform/StopLine.h). Not part of the public interfaces: an object of
// another server answers no such interface, and its stops simply queue.
#include "ZeltoSwitchInterfaces.h"

class StopLine;

struct IZeltoStopLineSource : IUnknown {
    static constexpr IID iid = makeGuid("5A1E7000-0D5C-4F11-9A30-6E72F0000F01");
    // The object's line, alive as long as the object; null before its core was made.
    virtual StopLine* GetStopLine() = 0;

protected:
    ~IZeltoStopLineSource() = default;
};
