#include "link/device/LinkErrors.h"

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"

void raiseLinkError(ErrorCode code, const std::string& insert, const ErrorManager* errors) {
    // Read-only after its construction, so sharing it between threads is safe.
    static const ErrorManager builtInTexts;
    const ErrorManager& texts = errors != nullptr ? *errors : builtInTexts;
    throw InternalException(code, texts.formatMessage(code, insert));
}
