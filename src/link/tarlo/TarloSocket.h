/*
 * Move-only holder that closes its descriptor on destruction or when another is moved in; -1 means
 * it holds none, the state a moved-from socket is left in.
 */
#pragma once
// Owns one socket descriptor.
#include <utility>

class TarloSocket {
public:
    TarloSocket() = default;
    explicit TarloSocket(int fd) : fd_(fd) {}
    ~TarloSocket() { close(); }
    TarloSocket(TarloSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TarloSocket& operator=(TarloSocket&& other) noexcept {
        // Without this check a self-move would close the descriptor it should keep.
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    TarloSocket(const TarloSocket&) = delete;
    TarloSocket& operator=(const TarloSocket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void close();

private:
    int fd_ = -1;
};
