#pragma once
// What every node of one driver tree shares: the one recursive lock every call on any node of the
// tree takes first, and the stack of calls in progress. Nodes hold it through a shared pointer
// taken when they are attached, so a child that a client keeps after Close still locks and
// reports safely after the driver is gone.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/tree/TreeLock.h"
#include "platform/ForkGuard.h"

namespace framework {

struct CMethodKey;

// The calls in progress on one tree, innermost last. Only the call frame pushes and pops, always
// while it holds the tree's lock, so those take no lock of their own; a reader takes the tree's lock
// (from inside a call it re-enters it) so that it never looks at a push or pop half done.
class CallContextStack {
public:
    explicit CallContextStack(TreeLock& treeLock) : treeLock_(treeLock) {}
    // The caller holds the tree's lock.
    void Push(const CMethodKey* key) { keys_.push_back(key); }
    void Pop() {
        if (!keys_.empty()) keys_.pop_back();
    }
    // The innermost call, or null with no call in progress.
    const CMethodKey* Current() const {
        std::lock_guard<TreeLock> guard(treeLock_);
        return keys_.empty() ? nullptr : keys_.back();
    }
    std::size_t Depth() const {
        std::lock_guard<TreeLock> guard(treeLock_);
        return keys_.size();
    }

private:
    TreeLock& treeLock_;
    std::vector<const CMethodKey*> keys_;
};

class CErrorReporter;

struct TreeShare {
    // The process that made the tree: a driver object is the session of the process that made it.
    const std::uint32_t generation = forking::generation();
    TreeLock lock;
    CallContextStack calls{lock};
    // The driver's reporter, shared so that a detached child still reports with it.
    std::unique_ptr<CErrorReporter> reporter;
    TreeShare();
    ~TreeShare();
};

} // namespace framework
