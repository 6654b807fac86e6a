#pragma once
// The edge of the C face. Every exported function runs its body through one of these two frames,
// so that no C++ exception reaches the host program and a close never strands a caller.
#include "ZeltoSwitch.h"
#include "ivic/bridge/SessionBridge.h"

namespace ivic {

// The status of the exception being handled, with its text in the session's record: a memory
// failure gives 0xBFFA0056 "Could not allocate necessary memory.", anything else 0xBFFA51A0
// "An internal error has occurred: <what>.". Only for use inside a handler.
ViStatus statusOfCaughtException(ViSession vi) noexcept;

// An exported function's body; nothing escapes.
template <class Body> ViStatus guardedCall(ViSession vi, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return statusOfCaughtException(vi);
    }
}

// The body of a function that reaches the session's driver object, run under the session lock
// from start to end: a close waits for the calls in progress to end, and a call that waits for
// the lock while the session closes wakes to the invalid handle (0xBFFA1190).
template <class Body> ViStatus sessionCall(ViSession vi, Body&& body) noexcept {
    return guardedCall(vi, [&] {
        SessionCallLock hold(vi);
        return body();
    });
}

} // namespace ivic
