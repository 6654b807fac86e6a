#pragma once
// Whether the machine has no route to an address: a connect to it fails at once, as it does in a
// network namespace that holds only loopback. Lets a test meet a host with no route without
// waiting on one that is merely silent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ivictest {

inline bool hasNoRouteTo(const char* address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(80);
    const bool parsed = ::inet_pton(AF_INET, address, &peer.sin_addr) == 1;
    const int rc = parsed ? ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) : 0;
    const int error = errno;
    ::close(fd);
    return parsed && rc != 0 && (error == ENETUNREACH || error == EHOSTUNREACH);
}

} // namespace ivictest
