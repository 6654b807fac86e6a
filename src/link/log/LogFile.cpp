#include "link/log/LogFile.h"

#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"

namespace {
constexpr ErrorCode kLogAlreadyOpen = E_ZELTOSWITCH_LOG_FILE_ALREADY_OPEN;
constexpr ErrorCode kBadAccessMode = E_ZELTOSWITCH_INVALID_LOG_FILE_ACCESS_MODE;
constexpr ErrorCode kCannotOpenFile = errorCode(0x80047002);
} // namespace

LogFile::~LogFile() {
    if (isOpen()) closeFile();
}

void LogFile::openFile(const std::string& path, const std::string& mode) {
    if (isOpen()) throw InternalException(kLogAlreadyOpen, errors_.formatMessage(kLogAlreadyOpen));
    if (mode != "w" && mode != "a") throw InternalException(kBadAccessMode, errors_.formatMessage(kBadAccessMode));
    file_.clear();
    file_.open(path, mode == "w" ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app);
    if (!file_.is_open())
        throw InternalException(kCannotOpenFile, errors_.formatMessage(kCannotOpenFile, openerName_));
    pending_.clear();
}

void LogFile::writeLine(const std::string& text) {
    if (!isOpen()) return;
    pending_ = text + "\n";
    flush();
}

void LogFile::flush() {
    if (!isOpen()) return;
    file_ << pending_;
    file_.flush();
    pending_.clear();
}

void LogFile::closeFile() {
    if (!isOpen()) return;
    flush();
    file_.close();
}
