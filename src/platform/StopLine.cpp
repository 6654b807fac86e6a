#include "platform/StopLine.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/ForkGuard.h"

namespace {

thread_local const StopLine* pulledByThread = nullptr;

} // namespace

StopLine::StopLine() : generation_(forking::generation()), event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopLine::~StopLine() {
    if (event_ >= 0) ::close(event_);
}

// The descriptor is readable only while the count is above zero: it is set after the first pull
// counted and drained before the last one's end is counted, under the mutex, so a wait that wakes
// on it finds the line pulled and never spins on a stale mark.
StopLine::Pull::Pull(StopLine& line) : line_(&line), outer_(pulledByThread) {
    pulledByThread = &line;
    if (line.generation_ != forking::generation()) {
        line_ = nullptr; // the parent's line: its descriptor is shared with the parent
        return;
    }
    std::lock_guard lock(line.mutex_);
    if (line.pulls_.fetch_add(1, std::memory_order_acq_rel) == 0 && line.event_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(line.event_, &one, sizeof one);
    }
}

StopLine::Pull::~Pull() {
    pulledByThread = outer_;
    if (line_ == nullptr) return;
    std::lock_guard lock(line_->mutex_);
    // Drained before the count drops: a descriptor found readable always means a pull.
    if (line_->pulls_.load(std::memory_order_relaxed) == 1 && line_->event_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(line_->event_, &count, sizeof count);
    }
    line_->pulls_.fetch_sub(1, std::memory_order_acq_rel);
}

bool StopLine::pulledHere() const {
    return pulledByThread == this;
}
