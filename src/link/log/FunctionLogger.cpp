#include "link/log/FunctionLogger.h"

#include "platform/LocalTime.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <locale>

// With no file open an entry could only be dropped again by the call line, so nothing is built:
// the log costs nothing on the calls of a program that does not keep one.
void FunctionLogger::appendParam(const std::string& name, const std::string& value) {
    if (!params_.empty()) params_ += ", ";
    params_ += name;
    params_ += " = ";
    params_ += value;
}

void FunctionLogger::logStringParam(const std::string& name, const std::string& value) {
    if (isOpen()) appendParam(name, value);
}

void FunctionLogger::logIntParam(const std::string& name, int value) {
    if (isOpen()) appendParam(name, std::to_string(value));
}

void FunctionLogger::logDoubleParam(const std::string& name, double value) {
    if (!isOpen()) return;
    std::ostringstream text; // default stream settings: six significant digits
    // The log reads the same whatever locale the program chose ("0.5", never "0,5").
    text.imbue(std::locale::classic());
    text << value;
    appendParam(name, text.str());
}

void FunctionLogger::logBoolParam(const std::string& name, bool value) {
    if (isOpen()) appendParam(name, value ? "true" : "false");
}

std::string FunctionLogger::timeStamp(std::time_t when) {
    // Spelled out rather than strftime("%a %b"), whose names follow the process locale.
    static constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = localTimeOf(when);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[tm.tm_wday % 7],
                  months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return text;
}

void FunctionLogger::logFunctionCall(const std::string& qualifiedName) {
    if (isOpen())
        writeLine("Function call:  " + timeStamp(std::time(nullptr)) + "  " + qualifiedName + "    " +
                  params_);
    params_.clear();
}
