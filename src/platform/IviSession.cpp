#include "platform/IviSession.h"

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/ForkGuard.h"
#include "platform/IviStringOut.h"
#include "platform/ThreadEnd.h"

namespace {

constexpr ViStatus kInvalid = ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;

using ivi::SessionError;
using ivi::SessionRecord;

class SessionTable {
public:
    SessionTable() { forking::watchForks(); }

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
    friend std::mutex& forking::sessionTableMutex();

    std::mutex mutex_;
    ViSession last_ = 0;
    std::unordered_map<ViSession, std::shared_ptr<SessionRecord>> sessions_;
};

SessionTable& table() {
    static SessionTable instance;
    return instance;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool tableMadeAtLoad = (table(), true);

using ivi::detail::lastFound;
using ivi::detail::LastFound;

// What a thread keeps of the session services: VI_NULL's error record, the errors raised where no
// session exists (a failed open, a bad handle), and the reference that keeps alive the record of the
// thread's entry. Each thread has its own record, as IVI-C callers expect, so that one thread's
// failure never reaches another thread's handler; being the thread's alone, it needs no lock. Made
// on the thread's first need and given back as the thread ends (platform/ThreadEnd.h), after every
// thread_local destructor and within the rounds of key destructors: a program's key destructor or
// exit handler that calls in finds it whole, or a new one.
struct ThreadRecords {
    SessionError nullError;
    std::shared_ptr<SessionRecord> lastFound;
};
thread_local constinit ThreadRecords* threadRecords = nullptr;

// The thread's records, made when there are none; null only when memory ran out.
ThreadRecords* ownRecords() noexcept {
    if (threadRecords == nullptr) [[unlikely]] {
        threadRecords = new (std::nothrow) ThreadRecords;
        if (threadRecords != nullptr) threadend::watch(threadend::SessionRecords);
    }
    return threadRecords;
}

// The entry goes first, then the record it pointed to.
void endThreadRecords() {
    lastFound = LastFound{};
    delete std::exchange(threadRecords, nullptr);
}
[[maybe_unused]] const bool recordsEndAtThreadEnd =
    (threadend::onEnd(threadend::SessionRecords, endThreadRecords), true);

// A found record, kept alive by the thread's entry or, while a hold uses the entry, by the look-up's
// own reference.
struct Found {
    SessionRecord* record = nullptr;
    std::shared_ptr<SessionRecord> own;
};

// The table's look-up, and the thread's entry made from it when no hold uses the entry.
[[gnu::noinline]] Found findInTable(ViSession vi) {
    Found found;
    auto record = table().find(vi);
    // Another process's session (a parent's, in a child of fork()) is no session here.
    if (!record || record->generation != forking::generation()) return found;
    LastFound& last = lastFound;
    ThreadRecords* const own = last.pins == 0 ? ownRecords() : nullptr;
    if (own == nullptr) {
        found.own = std::move(record);
        found.record = found.own.get();
        return found;
    }
    // The entry first, so that it never points to a record its reference has let go.
    last = LastFound{};
    own->lastFound = std::move(record);
    last.vi = vi;
    last.record = own->lastFound.get();
    found.record = last.record;
    return found;
}

inline Found findRecord(ViSession vi) {
    if (vi == VI_NULL) return {};
    if (SessionRecord* const last = ivi::detail::lastFoundFor(vi)) return Found{last, nullptr};
    return findInTable(vi);
}

// VI_NULL's record is made only to be written: a thread that has none reads an empty one.
template <typename F> ViStatus withErrorRecord(ViSession vi, bool writes, F&& use) {
    if (vi == VI_NULL) {
        ThreadRecords* const own = writes ? ownRecords() : threadRecords;
        if (own != nullptr) return use(own->nullError);
        if (writes) throw std::bad_alloc();
        SessionError none;
        return use(none);
    }
    Found found = findRecord(vi);
    if (!found.record) return kInvalid;
    std::lock_guard lock(found.record->errorMutex);
    if (found.record->lock.disposed()) return kInvalid;
    return use(found.record->error);
}

} // namespace

std::mutex& forking::sessionTableMutex() {
    return table().mutex_;
}

namespace ivi {

namespace detail {
thread_local constinit LastFound lastFound{};
} // namespace detail

void SessionHold::holdFromTable() {
    Found found = findRecord(vi_);
    if (found.record == nullptr || !found.record->lock.enter()) return;
    record_ = found.record;
    if (found.own) {
        own_ = std::move(found.own);
        return;
    }
    ++lastFound.pins;
    pinned_ = true;
}

std::optional<LeftSession> leaveOtherProcessSession(ViSession vi) {
    auto record = table().find(vi);
    if (!record || record->generation == forking::generation()) return std::nullopt;
    table().remove(vi);
    LeftSession left;
    left.data = record->data.load(std::memory_order_acquire);
    if (!record->lock.inUse())
        left.attachment = std::move(record->attachment);
    else
        static_cast<void>(record->attachment.release()); // the parent's thread may have been changing it
    return left;
}

SessionAttachment* SessionHold::attach(std::unique_ptr<SessionAttachment> attachment) {
    if (!record_ || record_->lock.disposed()) return nullptr;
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
    session->lock.dispose();
    // What the user attached goes with the session; the disposing thread holds the lock or no
    // thread does, so no one is using it.
    session->attachment.reset();
    return VI_SUCCESS;
}

ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock) {
    Found found = findRecord(vi);
    if (!found.record || found.record->lock.disposed()) return kInvalid;
    if (callerHasLock != nullptr && *callerHasLock != VI_FALSE) return VI_SUCCESS;
    if (!found.record->lock.enter()) return kInvalid;
    if (callerHasLock != nullptr) *callerHasLock = VI_TRUE;
    return VI_SUCCESS;
}

ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock) {
    Found found = findRecord(vi);
    if (!found.record || found.record->lock.disposed()) return kInvalid;
    if (callerHasLock != nullptr && *callerHasLock == VI_FALSE) return VI_SUCCESS;
    if (ViStatus s = found.record->lock.leave(); s != VI_SUCCESS) return s;
    if (callerHasLock != nullptr) *callerHasLock = VI_FALSE;
    return VI_SUCCESS;
}

ViStatus IviSession_SetDataPtr(ViSession vi, ViUInt32 data) {
    Found found = findRecord(vi);
    if (!found.record || found.record->lock.disposed()) return kInvalid;
    found.record->data.store(data, std::memory_order_release);
    return VI_SUCCESS;
}

ViStatus IviSession_GetDataPtr(ViSession vi, ViUInt32* data) {
    if (data == nullptr) return ZELTOSWITCH_ERROR_NULL_POINTER;
    Found found = findRecord(vi);
    if (!found.record || found.record->lock.disposed()) return kInvalid;
    *data = found.record->data.load(std::memory_order_acquire);
    return VI_SUCCESS;
}

ViStatus IviSession_SetError(ViSession vi, ViStatus code, ViConstString text) {
    return withErrorRecord(vi, true, [&](SessionError& record) {
        // The first error since the record was last read or cleared stays; a warning gives way
        // to an error.
        const bool keep = record.code < 0 || (record.code > 0 && code >= 0);
        if (!keep) {
            // The text first: should it not fit in memory, the record stays as it was.
            std::string copy = text ? text : "";
            record.text = std::move(copy);
            record.code = code;
        }
        return VI_SUCCESS;
    });
}

ViStatus IviSession_GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar description[]) {
    const ViStatus status = withErrorRecord(vi, false, [&](SessionError& record) {
        if (code != nullptr) *code = record.code;
        const ViStatus copied = ivi::copyStringOut(record.text, bufferSize, description);
        // Reading the text ends the record; asking for its size leaves it for the read.
        if (bufferSize != 0 && description != nullptr) record = SessionError{};
        return copied;
    });
    if (status == kInvalid) {
        // No record: the caller's outputs say so rather than keep what they held.
        if (code != nullptr) *code = VI_SUCCESS;
        if (bufferSize != 0 && description != nullptr) description[0] = '\0';
    }
    return status;
}

ViStatus IviSession_ClearError(ViSession vi) {
    return withErrorRecord(vi, false, [&](SessionError& record) {
        record = SessionError{};
        return VI_SUCCESS;
    });
}
