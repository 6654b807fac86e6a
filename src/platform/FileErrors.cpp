#include "platform/FileErrors.h"

#include <cerrno>

namespace {

struct ErrnoRow {
    int error;
    std::int32_t platformError;
};

// A folder where the file should be is refused as access denied; a missing or non-folder part of
// the path is a path not found, since a file being created need not exist.
constexpr ErrnoRow kRows[] = {
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ENOMEM, ERROR_OUTOFMEMORY},
    {EINVAL, ERROR_INVALID_NAME},
};

} // namespace

HRESULT HResultOfFileCreation(int error) {
    for (const ErrnoRow& row : kRows)
        if (row.error == error) return HRESULT_FROM_WIN32(row.platformError);
    return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
}
