#include "platform/OwnFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ownfiles {

int openForWriting(const std::string& path, bool append) {
    const int how = O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND | (append ? 0 : O_TRUNC);
    int fd;
    do
        fd = ::open(path.c_str(), how, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {

// The whole file locked for writing by this descriptor's open file description, not by the process:
// two sessions of one process, each with its file opened anew, exclude each other as two processes
// do, and the lock goes with the description however its process ends.
class WriteLock {
public:
    explicit WriteLock(int fd) : fd_(fd), held_(set(F_WRLCK)) {}
    ~WriteLock() {
        const int kept = errno;
        if (held_) set(F_UNLCK);
        errno = kept;
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    bool set(short type) const {
        struct flock whole {};
        whole.l_type = type;
        whole.l_whence = SEEK_SET; // from the start to past any end
        int result;
        do
            result = ::fcntl(fd_, F_OFD_SETLKW, &whole);
        while (result < 0 && errno == EINTR);
        return result == 0;
    }

    int fd_;
    bool held_;
};

// Cuts off the `written` bytes that the write just made end with: under the lock nobody wrote after
// them, and the file's offset follows what this descriptor appended.
void takeBack(int fd, std::size_t written) {
    const int refusal = errno;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written)) {
        const off_t start = end - static_cast<off_t>(written);
        // Should this fail too, the file keeps the part: nothing more can be taken back.
        [[maybe_unused]] const int cut = ::ftruncate(fd, start);
    }
    errno = refusal;
}

} // namespace

bool writeAll(int fd, std::string_view text) {
    const WriteLock lock(fd);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO; // a regular file that takes nothing without saying why
            if (done > 0) takeBack(fd, done);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string lossText(long count, std::string_view unit, int error) {
    std::string text = std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s") + " lost (";
    return text + std::system_category().message(error) + ")";
}

std::optional<std::string> readAll(const std::string& path) {
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::string text;
    char block[8192]; // on the caller's stack, which may be a small one
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return text;
}

} // namespace ownfiles
