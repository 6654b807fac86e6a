/*
 * Checks tarloMapSocketError row by row: 0 stays 0, several errno values may share one status, and
 * an errno that is no socket error, here ENOENT, becomes TARLO_UNKNOWN_NETWORK_ERROR.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "link/tarlo/TarloSocketError.h"
#include "link/tarlo/TarloStatus.h"

namespace {

TEST(TarloSocketErrorTest, MapsErrnoOntoStatusCodes) {
    const struct {
        int error;
        int status;
    } rows[] = {
        // the rows where a POSIX system names things differently from the table's socket layer
        {0, 0},
        {EINPROGRESS, TARLO_WOULD_BLOCK},
        {EPIPE, TARLO_CONNECTION_LOST},
        {ECONNRESET, TARLO_CONNECTION_LOST},
        {EBADF, TARLO_BAD_SOCKET},
        {ENOTCONN, TARLO_BAD_SOCKET},
        {ETIMEDOUT, TARLO_CONNECT_TIMED_OUT},
        {ECONNREFUSED, TARLO_CONNECTION_REFUSED},
        {EHOSTUNREACH, TARLO_HOST_UNREACHABLE},
        {ENOENT, TARLO_UNKNOWN_NETWORK_ERROR},
    };
    // The errno goes into the message because one assertion serves all rows.
    for (const auto& row : rows)
        EXPECT_EQ(tarloMapSocketError(row.error), row.status) << "errno " << row.error;
}

} // namespace
