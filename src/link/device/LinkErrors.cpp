/*
 * Turns an ErrorCode into a thrown InternalException. The text comes from the caller's
 * ErrorManager or, when that pointer is null, from one instance shared by the whole process.
 */
#include "link/device/LinkErrors.h"

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"

namespace {
// Read-only after its construction, so sharing it between threads is safe.
const ErrorManager& builtInTexts() {
    // A function-local static is built on first use, so a call from another file's static
    // initialiser also finds it ready.
    static const ErrorManager texts;
    return texts;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool builtInTextsMadeAtLoad = (builtInTexts(), true);
} // namespace

const ErrorManager& linkErrorTexts(const ErrorManager* errors) {
    return errors != nullptr ? *errors : builtInTexts();
}

void raiseLinkError(ErrorCode code, const std::string& insert, const ErrorManager* errors) {
    throw InternalException(code, linkErrorTexts(errors).formatMessage(code, insert));
}

void raiseLinkErrorWith(ErrorCode code, const std::string& elaboration, const ErrorManager* errors) {
    // Four arguments pick the overload with an insert, here empty.
    raiseLinkErrorWith(code, {}, elaboration, errors);
}

void raiseLinkErrorWith(ErrorCode code, const std::string& insert, const std::string& elaboration,
                        const ErrorManager* errors) {
    throw InternalException(code, linkErrorTexts(errors).formatMessage(code, insert) + "\r\n" + elaboration);
}
