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
    return true;
}

std::string TraceFile::lossNote() const {
    if (lostRecords_ == 0) return {};
    return "\t<!-- " + std::string(findMessage(kWritingFile)->text) + " " +
           ownfiles::lossText(lostRecords_, "record", lossError_) + " -->\r\n";
}

bool TraceFile::put(const std::string& body) {
    if (head_.empty()) return ownfiles::writeAll(fd_, body);
    const std::string whole = head_ + ">\r\n" + body;
    if (!ownfiles::writeAll(fd_, body, whole)) return false;
    head_.clear();
    return true;
}

void TraceFile::writeRecord(const std::string& record) {
    if (fd_ < 0) return;
    if (lostRecords_ > 0 ? put(lossNote() + record) : put(record)) {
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
    if (lostRecords_ > 0 && put(lossNote())) lostRecords_ = 0;
    if (ownfiles::leaveShared(fd_) && end) put(lossNote() + kEnd);
    ownfiles::closeShared(fd_);
    fd_ = -1;
}

std::optional<std::int64_t> TraceFile::size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
}

} // namespace framework
