#pragma once
// The body of an exported function of the COM runtime (include/ZeltoCom/). A look-up reads the
// registry's files, an activation opens a library and runs a class object's factory, and a helper
// allocates or releases an object whose teardown closes files: a cancellation acting at one of the
// C library's points inside would end the thread with the call's work half done (a shared file
// lock kept, an object or its answer lost). So each body runs with cancellation held off, and a
// cancellation that comes meanwhile acts at the thread's next point, once the call has returned.
//
// Helpers that reach no point of the C library and allocate nothing (SysStringLen, VariantInit,
// StringFromGUID2, the SAFEARRAY bound and lock calls, ...) run unheld: there is nothing for a
// cancellation to act on.
#include "platform/ThreadCancellation.h"

#include <utility>

namespace com {

// A call that makes or finds something: a cancellation already pending acts at its entry, where
// nothing is done yet.
template <class Body> decltype(auto) runtimeCall(Body&& body) {
    return cancellation::held(std::forward<Body>(body));
}

// A call that gives something back (a free, a clear, a revocation, the apartment's end). Such calls
// run in destructors, where an unwinding that starts ends the process: nothing acts at their entry
// either, and a pending cancellation waits for the thread's next point.
template <class Body> decltype(auto) runtimeRelease(Body&& body) {
    return cancellation::held(std::forward<Body>(body), CancellationHold::Uninterrupted);
}

} // namespace com
