#pragma once
// Writing a session's error record: the one way every IVI-C function turns a COM result or a
// failure of its own into a status and a text.
#include <string>
#include <string_view>

#include "ZeltoSwitch.h"
#include "platform/HResult.h"

namespace ivic {

namespace detail {
// Set when the calling thread writes a record, cleared as an exported function's body begins, so
// that the call can tell whether its body wrote one (see recordFailure in ivic/api/CallBoundary.h;
// exported functions do not call one another). Initial-exec: every call clears it.
extern thread_local constinit bool recordWritten [[gnu::tls_model("initial-exec")]];
} // namespace detail

// Stores status and text in the session's record, or in VI_NULL's (the calling thread's) when the
// handle names no session; a null or empty text stores the status's own text (ownStatusText).
// Returns the status whatever the store did.
ViStatus setSessionError(ViSession vi, ViStatus status, const char* text);

// The text a status is recorded with when its caller has none: the message table's when it has
// no insert to fill, else the internal-error text naming the status. Never a template.
std::string ownStatusText(ViStatus status);

// The message table's internal-error text with its "%s" filled.
std::string internalErrorText(std::string_view what);

// The generic failure for a result that has no status of its own and no text of the object's,
// recorded with the result itself; returns 0x80000000.
ViStatus reportUnexpectedResult(ViSession vi, HRESULT hr);

// Copies an error in the session's record to VI_NULL's, for a session about to be disposed, so
// that the caller of its close can still read what went wrong.
void keepErrorForNull(ViSession vi);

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

// Stores the status's own text (ownStatusText); returns the status.
ViStatus reportStatusError(ViSession vi, ViStatus status);

// The selector parser's three errors, with their fixed texts, stored as setSessionError stores
// them; returns the status.
ViStatus reportSelectorError(ViSession vi, ViStatus status);

} // namespace ivic
