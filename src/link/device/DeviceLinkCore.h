#pragma once
// The session core as the device link sees it. The core lives in a higher layer and implements
// this interface, so the link reaches the slot lists, the error object and the driver's card
// classes without depending on the core.
#include <cstdint>
#include <deque>
#include <string>

class ErrorManager;

class DeviceLinkCore {
public:
    virtual ~DeviceLinkCore() = default;

    // The session's error object: its texts are the ones the link raises with.
    virtual ErrorManager& deviceLinkErrors() = 0;
    // One comma-separated slot list per mainframe; the link appends derived lists when simulating.
    virtual std::deque<std::string>& deviceLinkSlotLists() = 0;
    // The mainframe number of each slot list the option string gave, in the same order; empty
    // when the lists were not given that way. Simulated cards take their mainframe from it.
    virtual std::deque<std::int32_t> deviceLinkSlotListMainframes() { return {}; }
    // The resource name of the open as the program wrote it, for the texts that quote it; empty
    // when the core does not keep one.
    virtual std::string deviceLinkResourceName() { return {}; }
    // The card class names the driver accepts, such as "switch" and "1".
    virtual std::deque<std::string> GetDriverClassNames() = 0;
};
