#pragma once
// libcurl (7.88 as Debian ships it) makes each multi handle a pair of connected AF_UNIX sockets to
// wake its poll with, by socketpair() without close-on-exec, and tells no caller their numbers. A
// program the caller starts would hold them. They are found as the AF_UNIX sockets that are new
// since before the handle was made and that carry the handle's own wake-up byte: nothing else is
// touched, and a libcurl that makes no such pair, or one already close-on-exec, has nothing found.
#include <curl/curl.h>
#include <sys/types.h>

#include <vector>

namespace jboe {

// The AF_UNIX sockets of the process that are not close-on-exec, by number and inode.
class UnixSockets {
public:
    struct Socket {
        int fd;
        ino_t inode;
        bool operator==(const Socket&) const = default;
    };
    static UnixSockets open();
    const std::vector<Socket>& list() const { return sockets_; }
    bool contains(const Socket& socket) const;

private:
    std::vector<Socket> sockets_;
};

// Makes the wake-up pair of a multi handle just made close-on-exec; `before` was taken before the
// handle was made. The pair carries one wake-up byte afterwards, which the handle's next poll
// takes (it returns at once).
void keepWakeupPairFromPrograms(CURLM* multi, const UnixSockets& before);

} // namespace jboe
