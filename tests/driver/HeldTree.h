#pragma once
// A driver tree's lock held by the test's own thread, so that a client's call (or a last release)
// on another thread waits inside the driver, past the call's entry: what a thread does there can
// then be timed for certain, with no card and no sleep of a guessed length.
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "framework/tree/CNode.h"
#include "framework/tree/TreeShare.h"

namespace drvtest {

class HeldTree {
public:
    // Keeps the tree's share, so that the lock outlives a driver that a last release destroys.
    explicit HeldTree(framework::CNode& node) : share_(node.GetTreeShare()), lock_(share_->lock) {
        lock_.lock();
    }
    ~HeldTree() { release(); }
    HeldTree(const HeldTree&) = delete;
    HeldTree& operator=(const HeldTree&) = delete;

    void release() {
        if (!held_) return;
        held_ = false;
        lock_.unlock();
    }

    // Waits until the thread `tid` of this process sleeps in the kernel on the lock's word, as
    // the system call it is blocked in shows; false if it has not by the deadline.
    bool waitUntilAsleepIn(pid_t tid, std::chrono::seconds deadline = std::chrono::seconds(20)) const {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (!asleepOnLock(tid)) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    bool asleepOnLock(pid_t tid) const {
        std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
        long number = -1;
        std::string firstArgument;
        if (!(in >> number >> firstArgument) || number != SYS_futex) return false;
        const auto word = static_cast<std::uintptr_t>(std::stoull(firstArgument, nullptr, 16));
        const auto begin = reinterpret_cast<std::uintptr_t>(&lock_);
        return word >= begin && word < begin + sizeof(lock_);
    }

    std::shared_ptr<framework::TreeShare> share_;
    framework::TreeLock& lock_;
    bool held_ = true;
};

} // namespace drvtest
