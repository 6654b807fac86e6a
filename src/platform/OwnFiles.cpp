#include "platform/OwnFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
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

// The locks live past any end a file can reach: the writes' lock covers everything before them.
// A writer of a shared file holds one byte of the slots there while it has the file open (every
// lock is a write lock, which a descriptor opened for writing alone may take), and a change of who
// holds the file, an open or a last close, holds the membership byte.
constexpr off_t kLocksAt = std::numeric_limits<off_t>::max() / 2;
constexpr off_t kMembership = kLocksAt;
constexpr off_t kSlots = kLocksAt + 1;
constexpr off_t kSlotCount = off_t{1} << 16;

// Locks of the descriptor's open file description, not of the process: two sessions of one process,
// each with its file opened anew, exclude each other as two processes do, and the locks go with the
// description however its process ends.
bool lockRange(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    int result;
    do
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

// The file's text locked for writing, for one write and its cut-back.
class WriteLock {
public:
    explicit WriteLock(int fd) : fd_(fd), held_(lockRange(fd, F_WRLCK, 0, kLocksAt, true)) {}
    ~WriteLock() {
        const int kept = errno;
        if (held_) lockRange(fd_, F_UNLCK, 0, kLocksAt, false);
        errno = kept;
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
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

// Whether a writer of another descriptor holds a slot; a question the system cannot answer counts
// as one, so that the file is neither begun anew nor ended under it.
bool anotherWriter(int fd) {
    struct flock slots {};
    slots.l_type = F_WRLCK;
    slots.l_whence = SEEK_SET;
    slots.l_start = kSlots;
    slots.l_len = kSlotCount;
    return ::fcntl(fd, F_OFD_GETLK, &slots) != 0 || slots.l_type != F_UNLCK;
}

// The first slot no other writer holds: its lock is this writer's hold on the file.
void takeSlot(int fd) {
    for (off_t slot = kSlots; slot < kSlots + kSlotCount; ++slot) {
        if (lockRange(fd, F_WRLCK, slot, 1, false)) return;
        if (errno != EAGAIN && errno != EACCES) return;
    }
}

// How far past what a keeping write needs the file's blocks are taken at once: a page, which a
// file system allocates anyway, so that one call in dozens of records asks for blocks.
constexpr std::int64_t kKeptAhead = 4096;

// writeAll's loop, under the lock the caller holds.
bool writeLocked(int fd, std::string_view text) {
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

} // namespace

bool writeAll(int fd, std::string_view text) {
    const WriteLock lock(fd);
    return writeLocked(fd, text);
}

bool writeAll(int fd, std::string_view text, std::string_view whenEmpty) {
    const WriteLock lock(fd);
    struct stat info {};
    const bool empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
    return writeLocked(fd, empty ? whenEmpty : text);
}

bool writeAllKeeping(int fd, std::string_view text, std::string_view whenEmpty, std::size_t room,
                     std::int64_t& keptTo) {
    const WriteLock lock(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return writeLocked(fd, text);
    const std::string_view body = info.st_size == 0 ? whenEmpty : text;
    const auto needed =
        static_cast<std::int64_t>(info.st_size) + static_cast<std::int64_t>(body.size() + room);
    // The blocks of the text and of the room after it are the file's before a byte is written: on a
    // full disk the text is refused whole, and the room stays for what must still go in. They are
    // taken a stretch ahead, so that most texts find theirs kept already and cost no call.
    if (needed > keptTo) {
        const auto keep = [&](std::int64_t length) {
            int kept;
            do
                kept = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(length));
            while (kept != 0 && errno == EINTR);
            return kept == 0;
        };
        const std::int64_t least = needed - static_cast<std::int64_t>(info.st_size);
        if (keep(least + kKeptAhead)) {
            keptTo = needed + kKeptAhead;
        } else if (keep(least)) {
            keptTo = needed;
        } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            return false;
        }
    }
    return writeLocked(fd, body);
}

void giveBackRoom(int fd) {
    const WriteLock lock(fd);
    const int kept = errno;
    struct stat info {};
    // Cut at its own end, the file frees the blocks kept past it.
    if (::fstat(fd, &info) == 0) [[maybe_unused]]
        const int cut = ::ftruncate(fd, info.st_size);
    errno = kept;
}

int openShared(const std::string& path) {
    const int fd = openForWriting(path, true);
    if (fd < 0) return fd;
    const bool locks = lockRange(fd, F_WRLCK, kMembership, 1, true);
    if (!locks || !anotherWriter(fd)) {
        const WriteLock lock(fd);
        // Should this fail, the file is written after what it held.
        [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
    }
    if (locks) {
        takeSlot(fd);
        lockRange(fd, F_UNLCK, kMembership, 1, false);
    }
    return fd;
}

bool leaveShared(int fd) {
    if (!lockRange(fd, F_WRLCK, kMembership, 1, true)) return true; // a file system that keeps no locks
    lockRange(fd, F_UNLCK, kSlots, kSlotCount, false);
    if (!anotherWriter(fd)) return true; // membership stays held until closeShared
    lockRange(fd, F_UNLCK, kMembership, 1, false);
    return false;
}

void closeShared(int fd) {
    lockRange(fd, F_UNLCK, 0, 0, false);
    ::close(fd);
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
