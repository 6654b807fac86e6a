#include "platform/IviSession.h"

#include <sys/single_threaded.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/IviStringOut.h"

namespace {

struct ErrorRecord {
    ViStatus code = 0;
    std::string text;
};

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

// The owner word of a lock that is free.
constexpr std::uint64_t kFree = 0;
// How long a waiter sleeps at most before it looks at the lock again.
constexpr std::chrono::milliseconds kRetry{1};

// A number of its own for every thread the process ever runs, never 0: the owner of a lock.
std::uint64_t threadToken() {
    static std::atomic<std::uint64_t> last{0};
    thread_local std::uint64_t token = 0;
    if (token == 0) token = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return token;
}

} // namespace

namespace ivi {

// One session: its data value, its error record, its re-entrant lock and what its user attached.
// The lock is our own (owner and depth) so that an unlock by a thread that does not hold it is
// refused, not undefined. Taken and given back without contention it costs one compare-exchange
// and a store; a thread that must wait sleeps on `released`. Once `disposed` is set no thread
// takes the lock any more: a thread that found the record just before it went gives back what it
// took at once, and waiters wake to find the session gone.
struct SessionRecord {
    std::atomic<std::uint64_t> owner{kFree};
    unsigned depth = 0; // written only by the owner
    std::atomic<int> waiters{0};
    std::mutex mutex; // the error record, and the sleep of waiters
    std::condition_variable released;
    std::atomic<bool> disposed{false};
    std::atomic<ViUInt32> data{0};
    ErrorRecord error;
    std::unique_ptr<SessionAttachment> attachment;
};

} // namespace ivi

namespace {

using ivi::SessionRecord;

class SessionTable {
public:
    ViSession add() {
        std::lock_guard lock(mutex_);
        // Handles are never given twice in one process, so a closed handle stays unknown.
        ViSession vi = ++last_;
        sessions_.emplace(vi, std::make_shared<SessionRecord>());
        return vi;
    }
    std::shared_ptr<SessionRecord> remove(ViSession vi) {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(vi);
        if (it == sessions_.end()) return nullptr;
        auto record = std::move(it->second);
        sessions_.erase(it);
        return record;
    }
    std::shared_ptr<SessionRecord> find(ViSession vi) {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(vi);
        return it == sessions_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    ViSession last_ = 0;
    std::unordered_map<ViSession, std::shared_ptr<SessionRecord>> sessions_;
};

SessionTable& table() {
    static SessionTable instance;
    return instance;
}

// The record a thread found last, so that call after call on one session finds it without the
// table's lock. A handle is never given twice, so a hit is the same session; once disposed, its
// record says so. While a hold uses the entry (pins), a look-up of another session leaves it.
// The entry is plain thread-local data, read on every call; the reference that keeps its record
// alive lives beside it and is touched only when the entry changes.
struct LastFound {
    ViSession vi = VI_NULL;
    SessionRecord* record = nullptr;
    unsigned pins = 0;
};
thread_local LastFound lastFound;

struct LastFoundKeeper {
    std::shared_ptr<SessionRecord> record;
    ~LastFoundKeeper() { lastFound = LastFound{}; }
};
thread_local LastFoundKeeper lastFoundKeeper;

// A found record, kept alive by the thread's entry or by the look-up's own reference.
struct Found {
    SessionRecord* record = nullptr;
    std::shared_ptr<SessionRecord> own;
    bool pinned = false;
};

// The table's look-up, and the thread's entry made from it when no hold uses the entry.
[[gnu::noinline]] Found findInTable(ViSession vi, bool pin) {
    Found found;
    auto record = table().find(vi);
    if (!record) return found;
    LastFound& last = lastFound;
    if (last.pins != 0) {
        found.own = std::move(record);
        found.record = found.own.get();
        return found;
    }
    lastFoundKeeper.record = std::move(record);
    last.vi = vi;
    last.record = lastFoundKeeper.record.get();
    found.record = last.record;
    if (pin) {
        ++last.pins;
        found.pinned = true;
    }
    return found;
}

inline Found findRecord(ViSession vi, bool pin) {
    if (vi == VI_NULL) return {};
    LastFound& last = lastFound;
    if (last.vi != vi || last.record == nullptr) return findInTable(vi, pin);
    Found found;
    found.record = last.record;
    if (pin) {
        ++last.pins;
        found.pinned = true;
    }
    return found;
}

void unpin(Found& found) {
    if (found.pinned) --lastFound.pins;
    found.pinned = false;
}

[[gnu::noinline]] void wakeAll(SessionRecord& r) {
    std::lock_guard lock(r.mutex);
    r.released.notify_all();
}

inline void wakeWaiters(SessionRecord& r) {
    if (r.waiters.load(std::memory_order_relaxed) != 0) wakeAll(r);
}

// Gives the word back after the lock was taken from a session disposed meanwhile.
bool refuse(SessionRecord& r) {
    r.owner.store(kFree, std::memory_order_seq_cst);
    wakeWaiters(r);
    return false;
}

// Takes the lock when someone else holds it; false when the session was disposed first.
[[gnu::noinline]] bool enterContended(SessionRecord& r, std::uint64_t self) {
    if (r.disposed.load(std::memory_order_seq_cst)) return false;
    // Someone holds it: sleep until it is given back or the session goes. The giver frees the word
    // with a plain store and then looks for waiters to wake, without a fence between (that fence
    // would cost every call): in the rare race where it looks too early, the waiter's sleep ends
    // by itself within kRetry and it tries again. A disposal sets its flag before it takes the
    // mutex to wake everyone, so no waiter misses that.
    std::unique_lock lock(r.mutex);
    r.waiters.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        if (r.disposed.load(std::memory_order_seq_cst)) {
            r.waiters.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        std::uint64_t seen = kFree;
        if (r.owner.compare_exchange_strong(seen, self, std::memory_order_seq_cst)) {
            r.waiters.fetch_sub(1, std::memory_order_relaxed);
            if (r.disposed.load(std::memory_order_seq_cst)) {
                lock.unlock();
                return refuse(r);
            }
            r.depth = 1;
            return true;
        }
        r.released.wait_for(lock, kRetry);
    }
}

// Takes the lock (again, for its owner); false when the session was disposed first.
inline bool enter(SessionRecord& r) {
    const std::uint64_t self = threadToken();
    if (r.owner.load(std::memory_order_relaxed) == self) {
        if (r.disposed.load(std::memory_order_acquire)) return false;
        ++r.depth;
        return true;
    }
    // With one thread in the process nobody else can hold or dispose of the session meanwhile, so
    // the word is taken with plain steps, as the C library's own mutexes are; a thread started
    // later sees them through its creation.
    if (__libc_single_threaded && r.owner.load(std::memory_order_relaxed) == kFree) {
        if (r.disposed.load(std::memory_order_relaxed)) return false;
        r.owner.store(self, std::memory_order_relaxed);
        r.depth = 1;
        return true;
    }
    std::uint64_t seen = kFree;
    if (r.owner.compare_exchange_strong(seen, self, std::memory_order_seq_cst)) {
        if (r.disposed.load(std::memory_order_seq_cst)) return refuse(r);
        r.depth = 1;
        return true;
    }
    return enterContended(r, self);
}

// Gives one hold back: 0, 0xBFFA1190 after disposal, 0xBFFA0000 for a thread that holds nothing.
ViStatus leave(SessionRecord& r) {
    if (r.owner.load(std::memory_order_relaxed) != threadToken())
        return r.disposed.load(std::memory_order_acquire) ? kInvalid : ZELTOSWITCH_ERROR_CANNOT_RECOVER;
    if (--r.depth != 0) return VI_SUCCESS;
    r.owner.store(kFree, std::memory_order_release);
    wakeWaiters(r);
    return VI_SUCCESS;
}

// The record of VI_NULL: errors raised where no session exists (a failed open, a bad handle).
std::mutex nullErrorMutex;
ErrorRecord nullError;

template <typename F> ViStatus withErrorRecord(ViSession vi, F&& use) {
    if (vi == VI_NULL) {
        std::lock_guard lock(nullErrorMutex);
        return use(nullError);
    }
    Found found = findRecord(vi, false);
    if (!found.record) return kInvalid;
    std::lock_guard lock(found.record->mutex);
    if (found.record->disposed.load()) return kInvalid;
    return use(found.record->error);
}

} // namespace

namespace ivi {

SessionHold::SessionHold(ViSession vi) : vi_(vi) {
    Found found = findRecord(vi, true);
    if (!found.record) return;
    if (!enter(*found.record)) {
        unpin(found);
        return;
    }
    record_ = found.record;
    own_ = std::move(found.own);
    pinned_ = found.pinned;
}

SessionHold::~SessionHold() {
    if (!record_) return;
    leave(*record_); // after a disposal there is nothing left to give back
    if (pinned_) --lastFound.pins;
}

ViStatus SessionHold::data(ViUInt32* value) const {
    if (!record_ || record_->disposed.load(std::memory_order_acquire)) return kInvalid;
    *value = record_->data.load(std::memory_order_acquire);
    return VI_SUCCESS;
}

SessionAttachment* SessionHold::attachment() const {
    return record_ && !record_->disposed.load(std::memory_order_acquire) ? record_->attachment.get()
                                                                         : nullptr;
}

SessionAttachment* SessionHold::attach(std::unique_ptr<SessionAttachment> attachment) {
    if (!record_ || record_->disposed.load(std::memory_order_acquire)) return nullptr;
    record_->attachment = std::move(attachment);
    return record_->attachment.get();
}

} // namespace ivi

ViStatus IviSession_New(ViSession* vi) {
    if (vi == nullptr) return ZELTOSWITCH_ERROR_NULL_POINTER;
    *vi = table().add();
    return VI_SUCCESS;
}

ViStatus IviSession_Dispose(ViSession vi) {
    auto session = table().remove(vi);
    if (!session) return kInvalid;
    // No thread takes the lock from now on. The disposing thread's holds go with the session, and
    // every waiter wakes to find it gone.
    session->disposed.store(true, std::memory_order_seq_cst);
    if (session->owner.load(std::memory_order_relaxed) == threadToken()) {
        session->depth = 0;
        session->owner.store(kFree, std::memory_order_seq_cst);
    }
    {
        std::lock_guard lock(session->mutex);
        session->released.notify_all();
    }
    // What the user attached goes with the session; the disposing thread holds the lock or no
    // thread does, so no one is using it.
    session->attachment.reset();
    return VI_SUCCESS;
}

ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock) {
    Found found = findRecord(vi, false);
    if (!found.record) return kInvalid;
    if (callerHasLock != nullptr && *callerHasLock != VI_FALSE) return VI_SUCCESS;
    if (!enter(*found.record)) return kInvalid;
    if (callerHasLock != nullptr) *callerHasLock = VI_TRUE;
    return VI_SUCCESS;
}

ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock) {
    Found found = findRecord(vi, false);
    if (!found.record || found.record->disposed.load()) return kInvalid;
    if (callerHasLock != nullptr && *callerHasLock == VI_FALSE) return VI_SUCCESS;
    if (ViStatus s = leave(*found.record); s != VI_SUCCESS) return s;
    if (callerHasLock != nullptr) *callerHasLock = VI_FALSE;
    return VI_SUCCESS;
}

ViStatus IviSession_SetDataPtr(ViSession vi, ViUInt32 data) {
    Found found = findRecord(vi, false);
    if (!found.record || found.record->disposed.load()) return kInvalid;
    found.record->data.store(data, std::memory_order_release);
    return VI_SUCCESS;
}

ViStatus IviSession_GetDataPtr(ViSession vi, ViUInt32* data) {
    if (data == nullptr) return ZELTOSWITCH_ERROR_NULL_POINTER;
    Found found = findRecord(vi, false);
    if (!found.record || found.record->disposed.load()) return kInvalid;
    *data = found.record->data.load(std::memory_order_acquire);
    return VI_SUCCESS;
}

ViStatus IviSession_SetError(ViSession vi, ViStatus code, ViConstString text) {
    return withErrorRecord(vi, [&](ErrorRecord& record) {
        record.code = code;
        record.text = text ? text : "";
        return VI_SUCCESS;
    });
}

ViStatus IviSession_GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar description[]) {
    return withErrorRecord(vi, [&](ErrorRecord& record) {
        if (code != nullptr) *code = record.code;
        return ivi::copyStringOut(record.text, bufferSize, description);
    });
}

ViStatus IviSession_ClearError(ViSession vi) {
    return withErrorRecord(vi, [&](ErrorRecord& record) {
        record = ErrorRecord{};
        return VI_SUCCESS;
    });
}
