#pragma once
// A text log file that is closed until a file is named: every line reaches the file at once, and
// with no file open every write is dropped. Shared by the method-call log and the self-test log.
#include <fstream>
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
    bool isOpen() const { return file_.is_open(); }

    void writeLine(const std::string& text);
    // Writes out any pending text and flushes the file.
    void flush();
    // Flushes and closes; a failing close only marks the stream as failed.
    void closeFile();

protected:
    const ErrorManager& errors() const { return errors_; }

private:
    const ErrorManager& errors_;
    const char* openerName_;
    std::ofstream file_;
    std::string pending_;
};
