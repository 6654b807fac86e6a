#include "ivic/api/CallBoundary.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "ivic/status/SessionErrors.h"
#include "ivic/status/StatusTable.h"

namespace ivic {
namespace {

// The message table's text of the internal error with its "%s" filled.
std::string internalErrorText(std::string_view what) {
    std::string text = statusMessage(kInternalError);
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, what);
    return text;
}

} // namespace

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

} // namespace ivic
