#pragma once
// Threads a test starts and expects to end on their own within a deadline: a hang becomes a test
// failure instead of a test program that never ends.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class BoundedThreads {
public:
    BoundedThreads() = default;
    BoundedThreads(const BoundedThreads&) = delete;
    BoundedThreads& operator=(const BoundedThreads&) = delete;
    ~BoundedThreads() {
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }

    void start(std::function<void()> work) {
        threads_.emplace_back([state = state_, work = std::move(work)] {
            work();
            std::lock_guard lock(state->mutex);
            ++state->finished;
            state->changed.notify_all();
        });
    }

    // True when every thread ended in time (all are joined then). Threads still running at the
    // deadline are let go, so that the test can report them and end.
    bool joinWithin(std::chrono::steady_clock::duration limit) {
        std::unique_lock lock(state_->mutex);
        const bool ended =
            state_->changed.wait_for(lock, limit, [&] { return state_->finished == threads_.size(); });
        lock.unlock();
        for (auto& thread : threads_) {
            if (!thread.joinable()) continue;
            if (ended) {
                thread.join();
            } else {
                thread.detach();
            }
        }
        return ended;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t finished = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<std::thread> threads_;
};

} // namespace testsupport
