#pragma once
#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "ivic/CancelledCallTable.h"

namespace cancelrows {

// One C-face call on a thread of its own, cancelled either before it enters the call, so that the
// cancel is pending at the entry, or a while after.
class CallThread {
public:
    CallThread(When when, std::function<void()> call) : when_(when), call_(std::move(call)) {}

    // Runs the call and cancels it; false when the thread has not ended `limit` after its entry.
    bool run(milliseconds limit);
    bool endedByItsCancel() const { return result_ == PTHREAD_CANCELED; }

    Clock::time_point entered{}, ended{};

private:
    static void* body(void* arg);

    When when_;
    std::function<void()> call_;
    pthread_t thread_{};
    void* result_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false, go_ = false, started_ = false;
};

} // namespace cancelrows
