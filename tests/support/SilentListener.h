#pragma once
// A host that takes connections and never answers: a socket listening on one address and port that
// nobody reads, so the kernel completes every handshake and the peer's requests go unanswered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace support {

class SilentListener {
public:
    SilentListener(const std::string& address, unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        const int one = 1;
        listening_ = fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                     ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) == 1 &&
                     ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                     ::listen(fd_, 16) == 0;
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

} // namespace support
