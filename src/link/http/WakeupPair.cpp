/*
 * Finds the sockets behind a new multi handle's wake-up and marks them close-on-exec. Two listings
 * of /proc/self/fd, before and after the handle was made, give the candidates; the unread byte
 * counts of each, taken before and after a curl_multi_wakeup, then tell which of them belong to
 * the handle.
 */
#include "link/http/WakeupPair.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace jboe {
namespace {

bool closesOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    // A descriptor that cannot be queried counts as closing on exec, so the listing leaves it out.
    return flags < 0 || (flags & FD_CLOEXEC) != 0;
}

bool isUnixSocket(int fd, ino_t& inode) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    int domain = 0;
    socklen_t size = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX) return false;
    inode = info.st_ino;
    return true;
}

// The bytes waiting to be read on a socket and those it sent that its peer has not read yet.
struct Queues {
    // -1 marks a count the system did not give.
    int in = -1;
    int out = -1;
};

Queues queuesOf(int fd) {
    Queues queues;
    if (::ioctl(fd, SIOCINQ, &queues.in) != 0) queues.in = -1;
    if (::ioctl(fd, SIOCOUTQ, &queues.out) != 0) queues.out = -1;
    return queues;
}

} // namespace

UnixSockets UnixSockets::open() {
    UnixSockets found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return found;
    const int own = ::dirfd(folder);
    for (const dirent* entry; (entry = ::readdir(folder)) != nullptr;) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        ino_t inode = 0;
        if (fd != own && !closesOnExec(fd) && isUnixSocket(fd, inode)) found.sockets_.push_back({fd, inode});
    }
    ::closedir(folder);
    return found;
}

// Number and inode must both match, so a new socket that was given a closed one's number still
// counts as new.
bool UnixSockets::contains(const Socket& socket) const {
    return std::find(sockets_.begin(), sockets_.end(), socket) != sockets_.end();
}

void keepWakeupPairFromPrograms(CURLM* multi, const UnixSockets& before) {
    std::vector<UnixSockets::Socket> made;
    const UnixSockets now = UnixSockets::open();
    for (const auto& socket : now.list())
        if (!before.contains(socket)) made.push_back(socket);
    // Returning before the wake-up leaves no byte pending when there is nothing to mark.
    if (made.empty()) return;
    std::vector<Queues> quiet;
    for (const auto& socket : made)
        quiet.push_back(queuesOf(socket.fd));
    if (curl_multi_wakeup(multi) != CURLM_OK) return;
    // The wake-up byte waits in the pair's reading end and counts as unread in its writing end.
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Queues woken = queuesOf(made[i].fd);
        // A count must grow from a known baseline: 0 to 1 waiting bytes marks the reading end,
        // while -1 to 0 is only a query that failed the first time and proves nothing.
        const bool carries =
            (woken.in > quiet[i].in && quiet[i].in >= 0) || (woken.out > quiet[i].out && quiet[i].out >= 0);
        if (carries) ::fcntl(made[i].fd, F_SETFD, FD_CLOEXEC);
    }
}

} // namespace jboe
