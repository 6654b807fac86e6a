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
// could be taken gives 0xBFFA1190, and nothing is taken.
ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock);
// A non-null flag that is VI_FALSE releases nothing; otherwise one hold is released and a
// non-null flag becomes VI_FALSE. After disposal there is nothing left to release: 0xBFFA1190.
ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock);
ViStatus IviSession_SetDataPtr(ViSession vi, ViUInt32 data);
ViStatus IviSession_GetDataPtr(ViSession vi, ViUInt32* data);
// VI_NULL names the one record that belongs to no session. A null text stores "".
ViStatus IviSession_SetError(ViSession vi, ViStatus code, ViConstString text);
// Reads the record back (it stays); the description follows the IVI-C string-out rule and the
// result is that rule's.
ViStatus IviSession_GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar description[]);
ViStatus IviSession_ClearError(ViSession vi);

#include <memory>

namespace ivi {

struct SessionRecord;

// What a user of the session services keeps with a session (the IVI-C bridge keeps its driver's
// interfaces); it goes when the session is disposed. A session that has one is disposed by a thread
// that holds its lock, or while no thread does.
class SessionAttachment {
public:
    virtual ~SessionAttachment() = default;
};

// The session lock for one scope: taken as IviSession_Lock(vi, VI_NULL) takes it and given back as
// IviSession_Unlock(vi, VI_NULL) does, with the session found once for both; a thread that calls on
// one session again and again finds it without the table's lock. VI_NULL, an unknown handle and a
// session disposed before the lock was taken hold nothing.
class SessionHold {
public:
    explicit SessionHold(ViSession vi);
    ~SessionHold();
    SessionHold(const SessionHold&) = delete;
    SessionHold& operator=(const SessionHold&) = delete;

    ViSession session() const { return vi_; }
    bool held() const { return record_ != nullptr; }
    // As IviSession_GetDataPtr, for the held session (0xBFFA1190 when nothing is held or the
    // session has gone since).
    ViStatus data(ViUInt32* value) const;
    // What is attached to the held session, or null; for use under the hold only.
    SessionAttachment* attachment() const;
    // Attaches to the held session and returns what it attached (null, and nothing kept, when no
    // session is held).
    SessionAttachment* attach(std::unique_ptr<SessionAttachment> attachment);

private:
    ViSession vi_;
    SessionRecord* record_ = nullptr;
    std::shared_ptr<SessionRecord> own_;
    bool pinned_ = false;
};

} // namespace ivi
