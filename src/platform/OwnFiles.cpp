#include "platform/OwnFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ownfiles {

int openForWriting(const std::string& path, bool append) {
    const int how = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd;
    do
        fd = ::open(path.c_str(), how, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {

// Cuts off the `written` bytes that the write just made end with, and goes back to where they began:
// the file's offset follows what was written, appended or not.
void takeBack(int fd, std::size_t written) {
    const int refusal = errno;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written)) {
        const off_t start = end - static_cast<off_t>(written);
        if (::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
    }
    errno = refusal;
}

} // namespace

bool writeAll(int fd, std::string_view text) {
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
