#pragma once
// A stop of the C face (ZeltoSwitch_Disable, ZeltoSwitch_AbortScan and its Ex twin,
// ZeltoSwitch_reset, ZeltoSwitch_ResetWithDefaults): before the call queues for the session, it
// pulls its driver object's stop line, so that a thread that holds the session while it waits for
// the cards' scan ends that wait and lets the stop in (platform/StopLine.h). The object is found
// without the session's lock, through the global table, and kept until the pull ends; a session
// without one (closed, another process's, another server's object) pulls nothing and the call
// answers as it would.
#include <optional>

#include "ZeltoSwitch.h"
#include "platform/ComPtr.h"
#include "platform/StopLine.h"
#include "platform/Unknown.h"

namespace ivic {

class SessionStopPull {
public:
    // Inside the call's cancellation hold.
    explicit SessionStopPull(ViSession vi);
    SessionStopPull(const SessionStopPull&) = delete;
    SessionStopPull& operator=(const SessionStopPull&) = delete;

private:
    CComPtr<IUnknown> driver_;           // keeps the line alive
    std::optional<StopLine::Pull> pull_; // ends before the reference goes
};

} // namespace ivic
