#pragma once
#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "ZeltoSwitch.h"
#include "ivic/CancelledCallTable.h"

namespace cancelrows {

// One C-face call on a thread of its own, cancelled either before it enters the call, so that the
// cancel is pending at the entry, or a while after. A call that returns hands its status and
// outputs to the thread, which keeps them (`keep`, run on the thread right after the call) and then
// comes to a cancellation point of its own, where a cancel that the call left pending ends it.
class CallThread {
public:
    using Call = std::function<ViStatus()>;
    CallThread(When when, Call call, std::function<void()> keep = {})
        : when_(when), call_(std::move(call)), keep_(std::move(keep)) {}

    // Runs the call and cancels it; false when the thread has not ended `limit` after its entry.
    bool run(milliseconds limit);
    bool endedByItsCancel() const { return result_ == PTHREAD_CANCELED; }
    // The status the call returned to its thread; none when the thread ended inside the call.
    const std::optional<ViStatus>& returned() const { return returned_; }
    // The thread went on past its own cancellation point after the call.
    bool ranPastItsPoint() const { return ranPast_; }

    Clock::time_point entered{}, ended{};

private:
    static void* body(void* arg);

    When when_;
    Call call_;
    std::function<void()> keep_;
    pthread_t thread_{};
    void* result_ = nullptr;
    std::optional<ViStatus> returned_;
    bool ranPast_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false, go_ = false, started_ = false;
};

} // namespace cancelrows
