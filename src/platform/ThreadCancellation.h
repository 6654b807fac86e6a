#pragma once
// A thread cancelled with pthread_cancel at one of its cancellation points (a wait for a lock, a
// card's reply, a socket) unwinds its stack with an unwinding of the C library's own, running
// every destructor on the way, so that what the thread held is given back. Every handler of ours
// must let it pass: one that ends it makes the C library abort the process. A handler for every
// exception therefore starts with
//     } catch (...) {
//         if (unwindingCancelledThread()) throw;
// The unwinding carries no C++ exception object (catching it by its runtime's type would bind a
// reference to nothing), and it is the one unwinding that a handler sees without one.
#include <exception>

inline bool unwindingCancelledThread() {
    return !std::current_exception();
}
