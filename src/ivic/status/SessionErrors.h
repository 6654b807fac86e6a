#pragma once
// Writing a session's error record: the one way every IVI-C function turns a COM result or a
// failure of its own into a status and a text.
#include "ZeltoSwitch.h"
#include "platform/HResult.h"

namespace ivic {

// Stores status and text (null stores "") in the session's record; returns the status whatever
// the store did.
ViStatus setSessionError(ViSession vi, ViStatus status, const char* text);

// Moves the calling thread's COM error description into the session's record. Without a COM error
// object the record is left as it was; returns the status.
ViStatus setErrorFromErrorInfo(ViSession vi, ViStatus status);

// The mapped status of a result other than S_OK, with the COM error text stored for the session.
ViStatus statusFromOtherHResult(ViSession vi, HRESULT hr);

// The end of every call into COM: 0 for S_OK; otherwise the mapped status (0x80000000 without a
// row, success codes included) with the COM error text stored for the session.
inline ViStatus statusFromHResult(ViSession vi, HRESULT hr) {
    return hr == S_OK ? VI_SUCCESS : statusFromOtherHResult(vi, hr);
}

// Stores the status's own text from the message table; returns the status.
ViStatus reportStatusError(ViSession vi, ViStatus status);

// The selector parser's three errors, with their fixed texts; returns the status, or the store's
// failure when the record could not be written.
ViStatus reportSelectorError(ViSession vi, ViStatus status);

} // namespace ivic
