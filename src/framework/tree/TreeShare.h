#pragma once
// What every node of one driver tree shares: the one recursive lock every call on any node of the
// tree takes first, and the stack of calls in progress. Nodes hold it through a shared pointer
// taken when they are attached, so a child that a client keeps after Close still locks and
// reports safely after the driver is gone.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace framework {

struct CMethodKey;

class CallContextStack {
public:
    void Push(const CMethodKey* key) {
        std::lock_guard<std::mutex> guard(mutex_);
        keys_.push_back(key);
    }
    void Pop() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!keys_.empty()) keys_.pop_back();
    }
    // The innermost call, or null with no call in progress.
    const CMethodKey* Current() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return keys_.empty() ? nullptr : keys_.back();
    }
    std::size_t Depth() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return keys_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<const CMethodKey*> keys_;
};

class CErrorReporter;

struct TreeShare {
    std::recursive_mutex lock;
    CallContextStack calls;
    // The driver's reporter, shared so that a detached child still reports with it.
    std::unique_ptr<CErrorReporter> reporter;
    TreeShare();
    ~TreeShare();
};

} // namespace framework
