#include "link/device/LinkErrors.h"

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"

const ErrorManager& linkErrorTexts(const ErrorManager* errors) {
    // Read-only after its construction, so sharing it between threads is safe.
    static const ErrorManager builtInTexts;
    return errors != nullptr ? *errors : builtInTexts;
}

void raiseLinkError(ErrorCode code, const std::string& insert, const ErrorManager* errors) {
    throw InternalException(code, linkErrorTexts(errors).formatMessage(code, insert));
}
