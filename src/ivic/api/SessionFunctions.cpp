// Opening and closing sessions, and the session services passed straight through.
#include "ivic/api/CallBoundary.h"
#include "ivic/bridge/SessionBridge.h"
#include "platform/IviSession.h"

using namespace ivic;

extern "C" {

ViStatus ZeltoSwitch_init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViSession* vi) {
    // No session exists yet, so vi is the address for the new handle, and guardedCall gets that
    // address where the other functions pass a handle. The opening itself is shared with
    // InitWithOptions.
    return guardedCall(vi, [=] { return openSession(resourceName, idQuery, reset, "", vi); });
}

ViStatus ZeltoSwitch_InitWithOptions(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset,
                                     ViConstString optionString, ViSession* vi) {
    return guardedCall(vi, [=] { return openSession(resourceName, idQuery, reset, optionString, vi); });
}

ViStatus ZeltoSwitch_close(ViSession vi) {
    // Closing and unlocking both give something up, the session or its lock, and both go through
    // givingBackCall; the other functions here use guardedCall.
    return givingBackCall(vi, [=] { return closeSession(vi); });
}

ViStatus ZeltoSwitch_LockSession(ViSession vi, ViBoolean* callerHasLock) {
    return guardedCall(vi, [=] { return IviSession_Lock(vi, callerHasLock); });
}

ViStatus ZeltoSwitch_UnlockSession(ViSession vi, ViBoolean* callerHasLock) {
    return givingBackCall(vi, [=] { return IviSession_Unlock(vi, callerHasLock); });
}

ViStatus ZeltoSwitch_GetError(ViSession vi, ViStatus* errorCode, ViInt32 bufferSize, ViChar description[]) {
    // The argument order changes on the way: IviSession_GetError takes the buffer size before the
    // error code pointer.
    return guardedCall(vi, [=] { return IviSession_GetError(vi, bufferSize, errorCode, description); });
}

ViStatus ZeltoSwitch_ClearError(ViSession vi) {
    return guardedCall(vi, [=] { return IviSession_ClearError(vi); });
}

} // extern "C"
