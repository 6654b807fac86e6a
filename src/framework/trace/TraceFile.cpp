#include "framework/trace/TraceFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "framework/errors/MessageTable.h"
#include "platform/ForkGuard.h"
#include "platform/OwnFiles.h"

namespace framework {
namespace {

constexpr int kWritingFile = 6;
// What the writers' last notes and the root's end take: a note is under a hundred bytes; a page, as
// file systems allocate, holds those of dozens of writers.
constexpr std::size_t kRoomForNotes = 4096;
const std::string kEnd = std::string("</") + TraceFile::kRoot + ">\r\n";

} // namespace

bool TraceFile::open(const std::string& path, std::string prolog) {
    const int fd = ownfiles::openShared(path);
    if (fd < 0) return false;
    close(false);
    fd_ = fd;
    generation_ = forking::generation();
    head_ = std::move(prolog) + "<" + kRoot;
    lostRecords_ = 0;
    // Room for the head as well, should the disk fill before the first record: the document is
    // begun and ended all the same.
    keptTo_ = 0;
    [[maybe_unused]] const bool kept =
        ownfiles::writeAllKeeping(fd_, "", "", head_.size() + 4 + kRoomForNotes, keptTo_);
    return true;
}

std::string TraceFile::lossNote() const {
    if (lostRecords_ == 0) return {};
    return "\t<!-- " + std::string(findMessage(kWritingFile)->text) + " " +
           ownfiles::lossText(lostRecords_, "record", lossError_) + " -->\r\n";
}

bool TraceFile::put(const std::string& body, std::size_t room) {
    const std::string whole = head_.empty() ? body : head_ + ">\r\n" + body;
    if (!ownfiles::writeAllKeeping(fd_, body, whole, room, keptTo_)) return false;
    head_.clear();
    return true;
}

void TraceFile::writeRecord(const std::string& record) {
    if (fd_ < 0) return;
    // A record goes in only with room left after it for the notes and the end that every writer of
    // the file may still have to write, so that a writer that closes on a full disk still counts
    // what it lost, and the last one still ends the document.
    if (lostRecords_ > 0 ? put(lossNote() + record, kRoomForNotes) : put(record, kRoomForNotes)) {
        lostRecords_ = 0;
    } else {
        lossError_ = errno;
        ++lostRecords_;
    }
}

void TraceFile::close(bool end) {
    if (fd_ < 0) return;
    if (generation_ != forking::generation()) {
        ::close(std::exchange(fd_, -1));
        return;
    }
    // The note goes in while this writer still holds the file, before any other writer's end.
    if (lostRecords_ > 0 && put(lossNote(), 0)) lostRecords_ = 0;
    if (ownfiles::leaveShared(fd_)) {
        if (end) put(lossNote() + kEnd, 0);
        ownfiles::giveBackRoom(fd_);
    }
    ownfiles::closeShared(fd_);
    fd_ = -1;
}

std::optional<std::int64_t> TraceFile::size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
}

} // namespace framework
