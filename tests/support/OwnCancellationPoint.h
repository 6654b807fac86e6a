#pragma once
// A test thread's own cancellation point, after its driver calls. The address sanitizer does not
// follow the unwinding of a cancellation, which leaves the frames it passes without running their
// ends: the stack is cleared first, as before any other call that may not return.
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace testsupport {

inline void ownCancellationPoint() {
#if defined(__SANITIZE_ADDRESS__)
    __asan_handle_no_return();
#endif
    pthread_testcancel();
}

} // namespace testsupport
