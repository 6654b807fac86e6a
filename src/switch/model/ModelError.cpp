#include "switch/model/ModelError.h"

#include "link/errors/ErrorManager.h"

InternalException modelError(ErrorCode code) {
    // The built-in texts are the same in every session's error object (a registered text never
    // replaces one), so one read-only instance serves every model without a session at hand.
    static const ErrorManager tables;
    return InternalException(code, tables.formatMessage(code));
}
