#include "platform/IviSession.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/IviStringOut.h"

namespace {

struct ErrorRecord {
    ViStatus code = 0;
    std::string text;
};

// One session: its data value, its error record and its re-entrant lock. The lock is our own
// (owner and depth) so that an unlock by a thread that does not hold it is refused, not undefined.
// A thread may have found the record just before it was disposed: `disposed` tells it, under the
// record's mutex, that the session is gone, so that it neither takes the lock nor waits for it.
struct SessionRecord {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    unsigned depth = 0;
    bool disposed = false;
    ViUInt32 data = 0;
    ErrorRecord error;
};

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

// The record of VI_NULL: errors raised where no session exists (a failed open, a bad handle).
std::mutex nullErrorMutex;
ErrorRecord nullError;

template <typename F> ViStatus withErrorRecord(ViSession vi, F&& use) {
    if (vi == VI_NULL) {
        std::lock_guard lock(nullErrorMutex);
        return use(nullError);
    }
    auto session = table().find(vi);
    if (!session) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    std::lock_guard lock(session->mutex);
    if (session->disposed) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    return use(session->error);
}

} // namespace

ViStatus IviSession_New(ViSession* vi) {
    if (vi == nullptr) return ZELTOSWITCH_ERROR_NULL_POINTER;
    *vi = table().add();
    return VI_SUCCESS;
}

ViStatus IviSession_Dispose(ViSession vi) {
    auto session = table().remove(vi);
    if (!session) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    // Every hold goes with the session, the disposing thread's too, and every waiter wakes to find
    // the session gone.
    {
        std::lock_guard lock(session->mutex);
        session->disposed = true;
        session->depth = 0;
        session->owner = {};
    }
    session->released.notify_all();
    return VI_SUCCESS;
}

ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock) {
    auto session = table().find(vi);
    if (!session) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    if (callerHasLock != nullptr && *callerHasLock != VI_FALSE) return VI_SUCCESS;
    std::unique_lock lock(session->mutex);
    const auto self = std::this_thread::get_id();
    session->released.wait(
        lock, [&] { return session->disposed || session->depth == 0 || session->owner == self; });
    if (session->disposed) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    session->owner = self;
    ++session->depth;
    if (callerHasLock != nullptr) *callerHasLock = VI_TRUE;
    return VI_SUCCESS;
}

ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock) {
    auto session = table().find(vi);
    if (!session) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    if (callerHasLock != nullptr && *callerHasLock == VI_FALSE) return VI_SUCCESS;
    std::unique_lock lock(session->mutex);
    if (session->disposed) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    if (session->depth == 0 || session->owner != std::this_thread::get_id())
        return ZELTOSWITCH_ERROR_CANNOT_RECOVER;
    if (--session->depth == 0) {
        session->owner = {};
        session->released.notify_one();
    }
    if (callerHasLock != nullptr) *callerHasLock = VI_FALSE;
    return VI_SUCCESS;
}

ViStatus IviSession_SetDataPtr(ViSession vi, ViUInt32 data) {
    auto session = table().find(vi);
    if (!session) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    std::lock_guard lock(session->mutex);
    if (session->disposed) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    session->data = data;
    return VI_SUCCESS;
}

ViStatus IviSession_GetDataPtr(ViSession vi, ViUInt32* data) {
    if (data == nullptr) return ZELTOSWITCH_ERROR_NULL_POINTER;
    auto session = table().find(vi);
    if (!session) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    std::lock_guard lock(session->mutex);
    if (session->disposed) return ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE;
    *data = session->data;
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
