#pragma once
// With ZELTO_BENCH_SECOND_THREAD set, an idle second thread runs in the process from the start, as in
// most programs: a call then pays for holding cancellation off, which a process of one thread skips.
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace bench {

// Started before main, so that no figure is taken while the process runs one thread.
inline const bool kSecondThread = [] {
    if (std::getenv("ZELTO_BENCH_SECOND_THREAD") == nullptr) return false;
    std::thread([] {
        for (;;)
            pause();
    }).detach();
    return true;
}();

} // namespace bench
