/*
 * Runs one call on a thread of its own and cancels that thread at a chosen moment. The two sides
 * meet through three flags under one mutex: the thread sets ready_, run answers with go_, and the
 * thread stamps entered and sets started_ just before it makes the call. The join deadline counts
 * from entered, so start-up time does not use up the limit.
 */
#include "ivic/CallThread.h"
#include "support/OwnCancellationPoint.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace cancelrows {

namespace {

// pthread_timedjoin_np wants an absolute CLOCK_REALTIME time, so the time left on Clock is added
// to the real-time now; a deadline already past counts as zero left.
bool joinBy(pthread_t thread, Clock::time_point deadline, void** result) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero()))
                          .count();
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_sec += static_cast<time_t>(left / 1'000'000'000);
    at.tv_nsec += static_cast<long>(left % 1'000'000'000);
    // Both parts are under a second, so one carry is enough: 700,000,000 + 600,000,000 ns gives
    // one more second and 300,000,000 ns.
    if (at.tv_nsec >= 1'000'000'000) {
        ++at.tv_sec;
        at.tv_nsec -= 1'000'000'000;
    }
    return pthread_timedjoin_np(thread, result, &at) == 0;
}

} // namespace

bool CallThread::run(milliseconds limit) {
    if (pthread_create(&thread_, nullptr, &CallThread::body, this) != 0) return false;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_; });
    if (when_ == When::AtEntry) pthread_cancel(thread_);
    go_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return started_; });
    lock.unlock();
    if (when_ == When::DuringReply) {
        std::this_thread::sleep_until(entered + kCancelAfter);
        pthread_cancel(thread_);
    }
    const bool joined = joinBy(thread_, entered + limit, &result_);
    ended = Clock::now();
    return joined;
}

void* CallThread::body(void* arg) {
    CallThread& self = *static_cast<CallThread*>(arg);
    const bool pending = self.when_ == When::AtEntry;
    int previous = 0;
    // The condition wait below is a cancellation point, so an early cancel would otherwise end the
    // thread before its call.
    if (pending) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    {
        std::unique_lock lock(self.mutex_);
        self.ready_ = true;
        self.changed_.notify_all();
        self.changed_.wait(lock, [&] { return self.go_; });
        self.entered = Clock::now();
        self.started_ = true;
        self.changed_.notify_all();
    }
    // Cancellation is deferred: enabling it does not act on the pending cancel; the first
    // cancellation point does, and that is the driver's to place.
    if (pending) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &previous);
    const ViStatus status = self.call_();
    // Nothing between the call's return and the thread's own point is a cancellation point.
    self.returned_ = status;
    if (self.keep_) self.keep_();
    testsupport::ownCancellationPoint();
    self.ranPast_ = true;
    return nullptr;
}

} // namespace cancelrows
