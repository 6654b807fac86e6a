#pragma once
// One input parameter of a public method as the method-call log records it: name and value, written
// by the value's type. Built only in the frame's argument list, so viewing the caller's text is safe.
#include <cstdint>
#include <string_view>
#include <variant>

class FunctionLogger;

namespace frame {

class LoggedParam {
public:
    LoggedParam(const char* name, std::string_view value) : name_(name), value_(value) {}
    // Without it a C string would turn into a bool.
    LoggedParam(const char* name, const char* value) : name_(name), value_(std::string_view(value)) {}
    LoggedParam(const char* name, std::int32_t value) : name_(name), value_(value) {}
    LoggedParam(const char* name, double value) : name_(name), value_(value) {}
    LoggedParam(const char* name, bool value) : name_(name), value_(value) {}

    void writeTo(FunctionLogger& log) const;

private:
    const char* name_;
    std::variant<std::string_view, std::int32_t, double, bool> value_;
};

} // namespace frame
