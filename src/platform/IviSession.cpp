#include "platform/IviSession.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/ForkGuard.h"
#include "platform/IviStringOut.h"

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

// Keeps the thread entry's record alive; it goes, and the entry is emptied, when the thread ends.
struct LastFoundKeeper {
    std::shared_ptr<SessionRecord> record;
    ~LastFoundKeeper() { lastFound = LastFound{}; }
};
thread_local LastFoundKeeper lastFoundKeeper;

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
    return found;
}

inline Found findRecord(ViSession vi) {
    if (vi == VI_NULL) return {};
    const LastFound& last = lastFound;
    if (last.vi != vi || last.record == nullptr) return findInTable(vi);
    return Found{last.record, nullptr};
}

// The record of VI_NULL: errors raised where no session exists (a failed open, a bad handle). Each
// thread has its own, as IVI-C callers expect, so that one thread's failure never reaches another
// thread's handler; being the thread's alone, it needs no lock.
thread_local SessionError nullError;

template <typename F> ViStatus withErrorRecord(ViSession vi, F&& use) {
    if (vi == VI_NULL) return use(nullError);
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
    return withErrorRecord(vi, [&](SessionError& record) {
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
    const ViStatus status = withErrorRecord(vi, [&](SessionError& record) {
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
    return withErrorRecord(vi, [&](SessionError& record) {
        record = SessionError{};
        return VI_SUCCESS;
    });
}
