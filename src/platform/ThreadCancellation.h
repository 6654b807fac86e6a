#pragma once
// A thread cancelled with pthread_cancel at one of its cancellation points (a wait for a lock, a
// card's reply, a socket) unwinds its stack with an exception of the C++ runtime's own, running
// every destructor on the way, so that what the thread held is given back. Every handler of ours
// must let it pass: one that ends it makes the C library abort the process. So a handler that
// ends every exception lets it go first:
//     } catch (const ThreadCancellation&) { throw; } catch (...) { ... }
#include <cxxabi.h>

using ThreadCancellation = abi::__forced_unwind;
