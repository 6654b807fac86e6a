#pragma once
// Stand-in for the Win32 calls on the process environment the driver makes: environment
// variables with the platform's buffer rules, the per-thread last-error number, and the folder
// that libraries loaded later are searched in first (the activation's dlopen of a registered
// server named without a folder looks there before the system's search path).
#include "platform/ComTypes.h"

#include <string>

DWORD GetLastError();
void SetLastError(DWORD error);

// The length of the value without its NUL when it fits in `size` characters (it is copied with
// its NUL); the size needed, NUL included, when it does not (nothing is copied); 0 with the last
// error ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);

// A null or empty folder restores the default search. Always TRUE here.
BOOL SetDllDirectoryA(const char* folder);
// The folder SetDllDirectoryA set, or "".
std::string dllSearchDirectory();
