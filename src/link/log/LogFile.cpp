/*
 * Writes text lines to a descriptor and keeps count of those that failed. Each line passes through
 * pending_ into flush, which puts a loss report in front of it while earlier lines are missing.
 * Opening a file starts with a clean count.
 */
#include "link/log/LogFile.h"

#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "platform/OwnFiles.h"

#include <unistd.h>

#include <cerrno>

namespace {
constexpr ErrorCode kLogAlreadyOpen = E_ZELTOSWITCH_LOG_FILE_ALREADY_OPEN;
constexpr ErrorCode kBadAccessMode = E_ZELTOSWITCH_INVALID_LOG_FILE_ACCESS_MODE;
constexpr ErrorCode kCannotOpenFile = errorCode(0x80047002);
constexpr ErrorCode kWriteFailed = E_ZELTOSWITCH_FILE_WRITE;
} // namespace

// Closing may still format a loss report through errors_, so the ErrorManager must outlive the
// log.
LogFile::~LogFile() {
    if (isOpen()) closeFile();
}

void LogFile::openFile(const std::string& path, const std::string& mode) {
    if (isOpen()) throw InternalException(kLogAlreadyOpen, errors_.formatMessage(kLogAlreadyOpen));
    if (mode != "w" && mode != "a")
        throw InternalException(kBadAccessMode, errors_.formatMessage(kBadAccessMode));
    fd_ = ownfiles::openForWriting(path, mode == "a");
    if (fd_ < 0)
        throw InternalException(kCannotOpenFile, errors_.formatMessage(kCannotOpenFile, openerName_));
    pending_.clear();
    lostLines_ = 0;
}

void LogFile::writeLine(const std::string& text) {
    if (!isOpen()) return;
    pending_ = text + "\n";
    flush();
}

void LogFile::flush() {
    if (!isOpen() || (pending_.empty() && lostLines_ == 0)) return;
    const bool aLine = !pending_.empty();
    if (lostLines_ > 0) pending_.insert(0, lossLine());
    // After two failed lines, a third that succeeds goes out behind a report of two; if it fails
    // too, the count becomes three. A failed retry of the report alone adds nothing.
    if (ownfiles::writeAll(fd_, pending_)) {
        lostLines_ = 0;
    } else if (aLine) {
        lossError_ = errno;
        ++lostLines_;
    }
    pending_.clear();
}

std::string LogFile::lossLine() const {
    return ErrorManager::logLine(
               kWriteFailed,
               errors_.formatMessage(kWriteFailed, ownfiles::lossText(lostLines_, "line", lossError_))) +
           "\n";
}

void LogFile::closeFile() {
    if (!isOpen()) return;
    flush();
    ::close(fd_);
    fd_ = -1;
}
