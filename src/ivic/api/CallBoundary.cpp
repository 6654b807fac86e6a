#include "ivic/api/CallBoundary.h"

#include <exception>
#include <new>

#include "ivic/status/SessionErrors.h"
#include "ivic/status/StatusTable.h"

namespace ivic {

ViStatus statusOfCaughtException(ViSession vi) noexcept {
    ViStatus status = kInternalError;
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            status = kOutOfMemory;
            return reportStatusError(vi, status);
        } catch (const std::exception& e) {
            return setSessionError(vi, status, internalErrorText(e.what()).c_str());
        } catch (...) {
            return setSessionError(vi, status, internalErrorText("unknown exception").c_str());
        }
    } catch (...) {
        // The record could not take the text (out of memory again): the status goes back alone.
        return status;
    }
}

ViStatus recordFailure(ViSession vi, ViStatus status) noexcept {
    try {
        // The record keeps the first error since it was last read: a text this call stored, or
        // an earlier error, stays, and only an empty record takes the status's own text.
        return setSessionError(vi, status, nullptr);
    } catch (...) {
        return status;
    }
}

} // namespace ivic
