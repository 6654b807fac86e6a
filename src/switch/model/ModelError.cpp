#include "switch/model/ModelError.h"

#include "link/device/LinkErrors.h"
#include "link/errors/ErrorManager.h"

InternalException modelError(ErrorCode code) {
    // The built-in texts are the same in every session's error object (a registered text never
    // replaces one), so the link's read-only tables serve every model without a session at hand.
    return InternalException(code, linkErrorTexts(nullptr).formatMessage(code));
}
