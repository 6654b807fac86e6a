#pragma once
// Raising driver errors from the device link. The session's error object is used when there is
// one (it may hold texts registered at run time); free helpers without a session use the built-in
// tables.
#include <string>

#include "link/errors/ErrorCode.h"

class ErrorManager;

// The session's error object, or the built-in tables when there is none.
const ErrorManager& linkErrorTexts(const ErrorManager* errors);

// Throws InternalException(code, text of the code with the insert); errors may be null.
[[noreturn]] void raiseLinkError(ErrorCode code, const std::string& insert = {},
                                 const ErrorManager* errors = nullptr);

// Throws InternalException(code, text of the code, then "\r\n" and the elaboration): what went
// wrong in the words of the code, then what it was met on, as the driver elaborates its messages.
[[noreturn]] void raiseLinkErrorWith(ErrorCode code, const std::string& elaboration,
                                     const ErrorManager* errors = nullptr);
// The same, with the insert in the code's text: "... hostname unreachable.\r\ncards.lab: ...".
[[noreturn]] void raiseLinkErrorWith(ErrorCode code, const std::string& insert,
                                     const std::string& elaboration, const ErrorManager* errors = nullptr);
