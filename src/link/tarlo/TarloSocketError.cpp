/*
 * Translates errno values into link statuses by scanning a fixed table from the top. Several
 * errors share a status: ECONNRESET and EPIPE both give TARLO_CONNECTION_LOST, so the errno cannot
 * be recovered from the result.
 */
#include "link/tarlo/TarloSocketError.h"

#include <cerrno>

#include "link/tarlo/TarloStatus.h"

namespace {

struct SocketErrorRow {
    int error;
    TarloStatus status;
};

// The first matching row wins. Where EWOULDBLOCK and EAGAIN are the same number, as on Linux, the
// later row is simply never reached; as case labels of a switch they would not compile.
constexpr SocketErrorRow kRows[] = {
    {ENOMEM, TARLO_OUT_OF_RESOURCES},
    {EACCES, TARLO_PERMISSION_DENIED},
    {EPERM, TARLO_PERMISSION_DENIED},
    {EFAULT, TARLO_BAD_BUFFER},
    {EINVAL, TARLO_INVALID_CALL},
    {EMFILE, TARLO_OUT_OF_RESOURCES},
    {ENFILE, TARLO_OUT_OF_RESOURCES},
    {EWOULDBLOCK, TARLO_WOULD_BLOCK},
    {EAGAIN, TARLO_WOULD_BLOCK},
    // a non-blocking connect under way: the would-block of the connect call
    {EINPROGRESS, TARLO_WOULD_BLOCK},
    {EALREADY, TARLO_ALREADY_IN_PROGRESS},
    {ENOTSOCK, TARLO_BAD_SOCKET},
    {EBADF, TARLO_BAD_SOCKET},
    {EPROTONOSUPPORT, TARLO_TCP_UNSUPPORTED},
    {EAFNOSUPPORT, TARLO_TCP_UNSUPPORTED},
    {EADDRINUSE, TARLO_ADDRESS_IN_USE},
    {EADDRNOTAVAIL, TARLO_ADDRESS_UNAVAILABLE},
    {ENETDOWN, TARLO_NETWORK_DOWN},
    {ENETUNREACH, TARLO_NETWORK_UNREACHABLE},
    {ENETRESET, TARLO_CONNECTION_LOST},
    {ECONNABORTED, TARLO_CONNECTION_LOST},
    {ECONNRESET, TARLO_CONNECTION_LOST},
    // a send on a connection the peer has closed
    {EPIPE, TARLO_CONNECTION_LOST},
    {ENOBUFS, TARLO_OUT_OF_RESOURCES},
    {EISCONN, TARLO_ALREADY_CONNECTED},
    {ENOTCONN, TARLO_BAD_SOCKET},
    {ESHUTDOWN, TARLO_BAD_SOCKET},
    {ETIMEDOUT, TARLO_CONNECT_TIMED_OUT},
    {ECONNREFUSED, TARLO_CONNECTION_REFUSED},
    {EHOSTUNREACH, TARLO_HOST_UNREACHABLE},
};

} // namespace

int tarloMapSocketError(int error) {
    if (error == 0) return 0;
    for (const auto& row : kRows)
        if (row.error == error) return row.status;
    // An errno without a row, such as EINTR, ends here, so a caller that treats it specially must
    // test errno before mapping.
    return TARLO_UNKNOWN_NETWORK_ERROR;
}
