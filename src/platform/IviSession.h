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
