#pragma once
// A text log file that is closed until a file is named: every line reaches the file at once, and
// with no file open every write is dropped. Shared by the method-call log and the self-test log.
// A line is whole or absent: one the disk has no room for is left out whole, and the first text the
// file takes again begins with an error line saying how many lines are missing there.
// Its descriptor is close-on-exec, and each line is written whole with write(2) from the driver's
// memory: a program the caller starts holds no descriptor of it, and no C library buffer holds a
// line that a child's exit() would write again.
#include <string>

class ErrorManager;

class LogFile {
public:
    LogFile(const ErrorManager& errors, const char* openerName) : errors_(errors), openerName_(openerName) {}
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // mode "w" truncates, "a" appends. Raises InternalException 0x80044052 (already open),
    // 0x80044053 (another mode) or 0x80047002 (the file did not open).
    void openFile(const std::string& path, const std::string& mode);
    bool isOpen() const { return fd_ >= 0; }

    void writeLine(const std::string& text);
    // Writes out any pending text and flushes the file.
    void flush();
    // Writes out any pending text and closes; a failing write or close is ignored.
    void closeFile();

protected:
    const ErrorManager& errors() const { return errors_; }

private:
    const ErrorManager& errors_;
    const char* openerName_;
    // The error line that tells of the lines lost since the last one written.
    std::string lossLine() const;

    int fd_ = -1;
    std::string pending_;
    long lostLines_ = 0;
    int lossError_ = 0;
};
