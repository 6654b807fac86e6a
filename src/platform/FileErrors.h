#pragma once
// What a failed creation of a file tells a caller: the system's error number as the HRESULT of
// the platform error that names the same cause (access denied, path not found, name too long...).
#include "platform/HResult.h"

// `error` is the errno of the failed open; a number without an equal gives ERROR_OPEN_FAILED.
HRESULT HResultOfFileCreation(int error);
