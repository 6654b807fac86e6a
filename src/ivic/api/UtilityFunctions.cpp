// Utility, identity, error and driver-operation functions.
#include <cstring>

#include "ivic/api/CallPattern.h"
#include "ivic/bridge/SessionStopPull.h"
#include "ivic/status/StatusTable.h"
#include "platform/IviStringOut.h"

using namespace ivic;

namespace {

// This matches the char[256] parameters below. In C such a parameter is only a pointer, so the
// compiler does not enforce the size: callers must provide the full 256 characters.
constexpr ViInt32 kFixedBuffer = 256;

// A code and a message, as self-test and error query give them: the code when the call did not
// fail, then the message into its fixed buffer.
template <class Code, class Call>
ViStatus codeAndMessage(ViSession vi, Code* code, ViChar* message, const char* nullText, Call&& call) {
    // Only the code pointer is tested here, and before the driver is reached; the message pointer
    // goes to copyBstrOut as given.
    if (code == nullptr) return nullParameter(vi, nullText);
    return withInterface<IIviDriverUtility>(vi, [&](IIviDriverUtility& u) {
        // The COM methods write a full LONG, while Code may be only 16 bits wide, as in self_test.
        // Reading into a local first keeps the call from writing past the caller's variable.
        LONG value = 0;
        CComBSTR text;
        ViStatus s = statusFromHResult(vi, call(u, &value, &text));
        // Only a negative status ends the call, leaving code and message unwritten. A positive
        // status, a warning, still delivers both.
        if (s < 0) return s;
        *code = static_cast<Code>(value);
        // The code is already stored at this point, so it stays valid whatever the copy reports. A
        // non-zero COM status takes precedence over the copy's result.
        return mergeStatus(s, copyBstrOut(text, kFixedBuffer, message));
    });
}

} // namespace

extern "C" {

// The stops: none waits behind another thread's wait for the scan's end (SessionStopPull).
ViStatus ZeltoSwitch_reset(ViSession vi) {
    return guardedCall(vi, [=] {
        // Declared before the call and destroyed after it, so the stop is in force for the whole
        // of Reset. The two functions that follow rely on the same order.
        const SessionStopPull stop(vi);
        return comCall<IIviDriverUtility>(vi, [](IIviDriverUtility& u) { return u.Reset(); });
    });
}
ViStatus ZeltoSwitch_ResetWithDefaults(ViSession vi) {
    return guardedCall(vi, [=] {
        const SessionStopPull stop(vi);
        return comCall<IIviDriverUtility>(vi, [](IIviDriverUtility& u) { return u.ResetWithDefaults(); });
    });
}
ViStatus ZeltoSwitch_Disable(ViSession vi) {
    return guardedCall(vi, [=] {
        const SessionStopPull stop(vi);
        return comCall<IIviDriverUtility>(vi, [](IIviDriverUtility& u) { return u.Disable(); });
    });
}

// The result is narrowed to the 16 bits of the C signature.
ViStatus ZeltoSwitch_self_test(ViSession vi, ViInt16* testResult, ViChar testMessage[256]) {
    return guardedCall(vi, [=] {
        // Code is ViInt16 here, so only the low 16 bits of the driver's LONG survive: 70000 would
        // arrive as 4464, which is 70000 - 65536.
        return codeAndMessage(vi, testResult, testMessage, "Parameter TestResult is VI_NULL.",
                              [](IIviDriverUtility& u, LONG* r, BSTR* m) { return u.SelfTest(r, m); });
    });
}

ViStatus ZeltoSwitch_error_query(ViSession vi, ViInt32* errorCode, ViChar errorMessage[256]) {
    return guardedCall(vi, [=] {
        // Code is ViInt32 here, so the driver's value is not cut down as it is in self_test.
        return codeAndMessage(vi, errorCode, errorMessage, "Parameter ErrorCode is VI_NULL.",
                              [](IIviDriverUtility& u, LONG* c, BSTR* m) { return u.ErrorQuery(c, m); });
    });
}

ViStatus ZeltoSwitch_revision_query(ViSession vi, ViChar driverRev[256], ViChar instrRev[256]) {
    return guardedCall(vi, [=] {
        return withInterface<IIviDriverIdentity>(vi, [&](IIviDriverIdentity& id) {
            CComBSTR driver;
            ViStatus s = statusFromHResult(vi, id.get_Revision(&driver));
            if (s < 0) return s;
            // The driver's revision is copied out before the instrument is asked for its own, so
            // driverRev is already filled if the firmware query then fails.
            copyBstrOut(driver, kFixedBuffer, driverRev);
            CComBSTR instrument;
            s = statusFromHResult(vi, id.get_InstrumentFirmwareRevision(&instrument));
            if (s < 0) return s;
            // The first query's status has been replaced by now, so the result combines the
            // firmware query and its copy.
            return mergeStatus(s, copyBstrOut(instrument, kFixedBuffer, instrRev));
        });
    });
}

// The session parameter is unnamed and unused, and guardedCall gets VI_NULL. The text depends on
// the code alone, so a caller can translate a status even when opening a session failed.
ViStatus ZeltoSwitch_error_message(ViSession, ViStatus errorCode, ViChar errorMessage[256]) {
    return guardedCall(
        VI_NULL, [=] { return ivi::copyStringOut(statusMessage(errorCode), kFixedBuffer, errorMessage); });
}

ViStatus ZeltoSwitch_InvalidateAllAttributes(ViSession vi) {
    return guardedCall(vi, [=] {
        return comCall<IIviDriverOperation>(
            vi, [](IIviDriverOperation& o) { return o.InvalidateAllAttributes(); });
    });
}
ViStatus ZeltoSwitch_ClearInterchangeWarnings(ViSession vi) {
    return guardedCall(vi, [=] {
        return comCall<IIviDriverOperation>(
            vi, [](IIviDriverOperation& o) { return o.ClearInterchangeWarnings(); });
    });
}
ViStatus ZeltoSwitch_ResetInterchangeCheck(ViSession vi) {
    return guardedCall(vi, [=] {
        return comCall<IIviDriverOperation>(vi,
                                            [](IIviDriverOperation& o) { return o.ResetInterchangeCheck(); });
    });
}
ViStatus ZeltoSwitch_GetNextCoercionRecord(ViSession vi, ViInt32 bufferSize, ViChar record[]) {
    return guardedCall(vi, [=] {
        // The lambda only fetches the BSTR; the buffer and its size are handed to comStringCall,
        // which also returns the status.
        return comStringCall<IIviDriverOperation>(
            vi, bufferSize, record,
            [](IIviDriverOperation& o, BSTR* out) { return o.GetNextCoercionRecord(out); });
    });
}
ViStatus ZeltoSwitch_GetNextInterchangeWarning(ViSession vi, ViInt32 bufferSize, ViChar warning[]) {
    return guardedCall(vi, [=] {
        return comStringCall<IIviDriverOperation>(
            vi, bufferSize, warning,
            [](IIviDriverOperation& o, BSTR* out) { return o.GetNextInterchangeWarning(out); });
    });
}

} // extern "C"
