#pragma once
// The cancellation hold of an exported C function, taken and given back in a frame that has nothing
// to unwind, and kept through the unwinding by the frame it calls.
//
// An asynchronous cancellation acts at whatever instruction the thread runs when it comes. The C
// library unwinds from there, and a frame whose unwinding table lists only its calls (every frame
// with a handler or a destructor to run) ends the process when the instruction is not one of them:
// "terminate called without an active exception". On a thread of the asynchronous type that can
// happen until the hold makes the thread deferred and after it gives the type back, so those two
// edges run in the exported function's own frame, which holds no object and no handler: a
// cancellation that comes there unwinds through it into the caller as through C code. Everything
// with something to unwind runs in the frame called between the two edges, where the thread is
// deferred; should an unwinding leave that frame, it gives the hold back on its way (giveHoldBack
// in a destructor's way), as the exported function's frame will not.
#include "platform/ThreadCancellation.h"

namespace cancellation {

namespace detail {
// actOnPending, in a frame of its own.
void actOnPendingOutOfLine();
} // namespace detail

// Takes the hold as CancellationHold's constructor does.
[[gnu::always_inline]] inline void takeHold(CancellationHold::Kind kind) {
    detail::ThreadState& s = detail::state;
    if (s.depth == 0) {
        if (kind == CancellationHold::Call && __libc_single_threaded)
#if defined(ZELTO_ASAN_CANCELLATION)
            detail::actOnPendingOutOfLine(); // its handler stays out of the caller's frame
#else
            detail::actOnPending();
#endif
        else
            detail::begin(s, kind == CancellationHold::Call);
    }
    ++s.depth;
    if (kind == CancellationHold::Uninterrupted) ++s.uninterrupted;
}

// Gives it back as CancellationHold's end() does, or, in a destructor, as its destructor does.
[[gnu::always_inline]] inline void giveHoldBack(CancellationHold::Kind kind, bool inDestructor) {
    detail::ThreadState& s = detail::state;
    if (kind == CancellationHold::Uninterrupted) --s.uninterrupted;
    if (--s.depth == 0 && s.held) detail::end(s, inDestructor);
}

} // namespace cancellation
