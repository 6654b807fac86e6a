#pragma once
// The declarations are public: a COM client uses them (include/ZeltoCom/HResult.h).
#include "ZeltoCom/HResult.h"

// Platform error numbers that only the driver's own file handling reports inside an HRESULT.
constexpr std::int32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::int32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr std::int32_t ERROR_WRITE_PROTECT = 19;
constexpr std::int32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::int32_t ERROR_OPEN_FAILED = 110;
constexpr std::int32_t ERROR_DISK_FULL = 112;
constexpr std::int32_t ERROR_INVALID_NAME = 123;
constexpr std::int32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::int32_t ERROR_CANT_RESOLVE_FILENAME = 1921;
