#pragma once
// The method-call log: one "Function call:  " line per public core method with its parameters, and
// the error lines of raised errors.
#include <ctime>
#include <sstream>
#include <string>

#include "link/log/LogFile.h"

class FunctionLogger : public LogFile {
public:
    // errors: gives the texts of the logger's own failures. Not owned.
    explicit FunctionLogger(const ErrorManager& errors) : LogFile(errors, "FunctionLogger::openFile") {}

    void logStringParam(const std::string& name, const std::string& value);
    void logIntParam(const std::string& name, int value);
    void logDoubleParam(const std::string& name, double value);
    void logBoolParam(const std::string& name, bool value);
    // Writes the call line with the collected parameters and empties them (also with no file open).
    void logFunctionCall(const std::string& qualifiedName);

    int logLevel() const { return logLevel_; }
    void setLogLevel(int level) { logLevel_ = level; }

    // The local time in the C library's asctime form without its newline, the day of month
    // zero-padded: "Sun Dec 06 09:05:01 2026".
    static std::string timeStamp(std::time_t when);

private:
    void appendParam(const std::string& name, const std::string& value);

    int logLevel_ = 0;
    std::string params_;
};

// The self-test log: the report lines of the instrument self-test.
class SelfTestLogger : public LogFile {
public:
    explicit SelfTestLogger(const ErrorManager& errors) : LogFile(errors, "SelfTestLogger::openFile") {}
};
