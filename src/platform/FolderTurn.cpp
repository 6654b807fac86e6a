#include "platform/FolderTurn.h"

#include <unistd.h>

namespace registry {
namespace {

constexpr std::uint64_t word(pid_t process, std::uint32_t number) {
    return std::uint64_t{number} << 32 | static_cast<std::uint32_t>(process);
}
constexpr pid_t processOf(std::uint64_t value) {
    return static_cast<pid_t>(static_cast<std::uint32_t>(value));
}

// A number of its own for each thread that ever claims the turn, never 0.
std::uint32_t claimantNumber() {
    static std::atomic<std::uint32_t> last{0};
    thread_local std::uint32_t mine = 0;
    while (mine == 0)
        mine = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return mine;
}

std::int64_t ticks(FolderTurn::Clock::time_point at) {
    return at.time_since_epoch().count();
}

} // namespace

void FolderTurn::take() {
    const pid_t self = ::getpid();
    const std::uint64_t held = word(self, 0);
    std::uint64_t mine = 0; // this waiter's claim, once it has made one
    for (;;) {
        std::uint64_t seen = holder_.load(std::memory_order_acquire);
        if (processOf(seen) != self || (mine != 0 && seen == mine)) {
            if (!holder_.compare_exchange_weak(seen, held, std::memory_order_acquire, std::memory_order_relaxed))
                continue;
            if (mine != 0) {
                // Only a holder clears a claim, its own: the time first, so that a giver never
                // reads this claim's time for a later claimant's.
                claimSince_.store(0, std::memory_order_relaxed);
                claim_.store(0, std::memory_order_relaxed);
            }
            return;
        }
        if (mine == 0) {
            // The first waiter that finds no claim of this process's makes one, from the time it
            // came; a give-back hands the turn to it once that time is past the bound.
            std::uint64_t claimed = claim_.load(std::memory_order_relaxed);
            const std::uint64_t own = word(self, claimantNumber());
            if (processOf(claimed) != self && claim_.compare_exchange_strong(claimed, own, std::memory_order_relaxed)) {
                mine = own;
                claimSince_.store(ticks(Clock::now()), std::memory_order_release);
            }
        }
        holder_.wait(seen, std::memory_order_relaxed); // asleep until the turn changes hands
    }
}

void FolderTurn::giveBack() {
    const pid_t self = ::getpid();
    std::uint64_t next = 0;
    const std::uint64_t claimed = claim_.load(std::memory_order_acquire);
    if (processOf(claimed) == self) {
        const std::int64_t since = claimSince_.load(std::memory_order_acquire);
        const Clock::time_point now = Clock::now();
        const std::int64_t bound = ticks(Clock::time_point(kHandOffAfter));
        if (since != 0 && ticks(now) - since >= bound && now - lastHandOff_ >= kHandOffAfter) {
            lastHandOff_ = now;
            next = claimed;
        }
    }
    holder_.store(next, std::memory_order_release);
    holder_.notify_all();
}

} // namespace registry
