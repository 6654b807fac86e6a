#pragma once
// Stand-in for the IVI shared session services: session handles with a 32-bit data value, a
// re-entrant per-session lock and one error record per session plus one for VI_NULL.
#include "ZeltoSwitch.h"

// Creates a session whose data value is 0 and whose error record is empty.
ViStatus IviSession_New(ViSession* vi);
// Forgets the session and ends its lock: every hold goes with it, the disposing thread's included,
// and every thread waiting for the lock returns 0xBFFA1190. A thread that still uses the record
// keeps it alive until it leaves.
ViStatus IviSession_Dispose(ViSession vi);
// A non-null flag that is already VI_TRUE takes nothing; otherwise the lock is taken (again, if
// this thread holds it) and a non-null flag becomes VI_TRUE. A session disposed before the lock
// could be taken gives 0xBFFA1190 whatever the flag, and nothing is taken. A thread waits for
// another thread's hold asleep (see SessionLock for whose turn comes when); the holds of a thread
// that ends are given back as it ends, unless it ends the process.
ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock);
// A non-null flag that is VI_FALSE releases nothing; otherwise one hold is released and a
// non-null flag becomes VI_FALSE. After disposal there is nothing left to release: 0xBFFA1190.
ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock);
ViStatus IviSession_SetDataPtr(ViSession vi, ViUInt32 data);
ViStatus IviSession_GetDataPtr(ViSession vi, ViUInt32* data);
// VI_NULL names the record that belongs to no session, one for each thread. A null text stores "".
// The record keeps the first error since it was last read or cleared: an empty record takes any
// code, a warning gives way to an error, an error stays.
ViStatus IviSession_SetError(ViSession vi, ViStatus code, ViConstString text);
// Reads the record back; the description follows the IVI-C string-out rule and the result is that
// rule's. A read that copies the text (a buffer and a size other than 0) empties the record, one
// that only asks for the size leaves it. Without a record, *code becomes 0 and the text "".
ViStatus IviSession_GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar description[]);
ViStatus IviSession_ClearError(ViSession vi);

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ForkGuard.h"
#include "platform/SessionLock.h"

namespace ivi {

// What a user of the session services keeps with a session (the IVI-C bridge keeps its driver's
// interfaces); it goes when the session is disposed. A session that has one is disposed by a thread
// that holds its lock, or while no thread does.
class SessionAttachment {
public:
    virtual ~SessionAttachment() = default;
};

struct SessionError {
    ViStatus code = 0;
    std::string text;
};

// One session: its lock, its data value, its error record and what its user attached, and the
// process that opened it. A session belongs to that process: in a child of fork() the parent's
// sessions are unknown handles to every function here (their locks may be held by threads that did
// not come with the fork, and their connections are the parent's), and only
// leaveOtherProcessSession lets the child's copy go.
struct SessionRecord {
    const std::uint32_t generation = forking::generation();
    SessionLock lock;
    std::atomic<ViUInt32> data{0};
    std::mutex errorMutex;
    SessionError error;
    std::unique_ptr<SessionAttachment> attachment;
};

// What a child keeps of a session of its parent's that it lets go: the data value, and what was
// attached when no thread of the parent held the session at the fork (one that held it may have
// been changing it: that is left as it was).
struct LeftSession {
    ViUInt32 data = 0;
    std::unique_ptr<SessionAttachment> attachment;
};
// Takes a session that another process opened (this one's parent, before a fork) out of the table
// without touching its lock; nullopt when `vi` names no such session.
std::optional<LeftSession> leaveOtherProcessSession(ViSession vi);

namespace detail {
// The record a thread found last, so that call after call on one session finds it without the
// table's lock. A handle is never given twice, so a hit is the same session; once disposed, its
// lock says so. While a hold uses the entry (pins), a look-up of another session leaves it. The
// reference that keeps its record alive lives beside it and is touched only when the entry changes.
struct LastFound {
    ViSession vi = VI_NULL;
    SessionRecord* record = nullptr;
    unsigned pins = 0;
};
extern thread_local constinit LastFound lastFound;

// The thread's entry for `vi`, or null. A child, however it was made, may find there a session of
// its parent's, which it looks up in the table again, where the parent's sessions are refused.
[[gnu::always_inline]] inline SessionRecord* lastFoundFor(ViSession vi) {
    const LastFound& last = lastFound;
    if (vi == VI_NULL || last.vi != vi || last.record == nullptr) return nullptr;
    if (last.record->generation != forking::generation()) [[unlikely]]
        return nullptr;
    return last.record;
}
} // namespace detail

// The session lock for one scope: taken as IviSession_Lock(vi, VI_NULL) takes it and given back as
// IviSession_Unlock(vi, VI_NULL) does, with the session found once for both; a thread that calls on
// one session again and again finds it without the table's lock, and without leaving the caller's
// code. VI_NULL, an unknown handle and a session disposed before the lock was taken hold nothing.
class SessionHold {
public:
    // Inline in every caller: the hold of a call after the first on a session is a few loads and
    // stores, less than a call of its own.
    [[gnu::always_inline]] explicit SessionHold(ViSession vi) : vi_(vi) {
        SessionRecord* const last = detail::lastFoundFor(vi);
        if (last == nullptr) {
            holdFromTable();
            return;
        }
        if (!last->lock.enter()) return;
        record_ = last;
        ++detail::lastFound.pins;
        pinned_ = true;
    }
    [[gnu::always_inline]] ~SessionHold() {
        if (record_ == nullptr) return;
        record_->lock.leave(); // after a disposal there is nothing left to give back
        if (pinned_) --detail::lastFound.pins;
    }
    SessionHold(const SessionHold&) = delete;
    SessionHold& operator=(const SessionHold&) = delete;

    ViSession session() const { return vi_; }
    // What is attached to the held session, or null; for use under the hold only.
    SessionAttachment* attachment() const {
        return record_ != nullptr && !record_->lock.disposed() ? record_->attachment.get() : nullptr;
    }
    // Attaches to the held session and returns what it attached (null, and nothing kept, when no
    // session is held).
    SessionAttachment* attach(std::unique_ptr<SessionAttachment> attachment);

private:
    // The session from the table: the thread's entry becomes it unless a hold uses the entry, in
    // which case this hold keeps the record alive itself.
    void holdFromTable();

    ViSession vi_;
    SessionRecord* record_ = nullptr;
    std::shared_ptr<SessionRecord> own_;
    bool pinned_ = false;
};

} // namespace ivi
