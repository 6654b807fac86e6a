/*
 * Closes the held descriptor once; the reset to -1 makes repeated calls do nothing.
 */
#include "link/tarlo/TarloSocket.h"

#include <unistd.h>

void TarloSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
