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
    // The body wrote its failure already, whole, with the text it had: a second write would be a
    // second record of the same failure should a reader have taken the first meanwhile.
    if (detail::recordWritten) return status;
    try {
        return setSessionError(vi, status, nullptr);
    } catch (...) {
        return status;
    }
}

} // namespace ivic
