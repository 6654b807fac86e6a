#pragma once
// Helpers of the session tests: the outward error of a call, and the lines of a log file.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link/errors/ZeltoException.h"

struct Outcome {
    std::int32_t code = 0;
    std::string text;
};

inline Outcome outcomeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Wardek::ZeltoException& e) {
        return {e.code(), e.text()};
    }
    return {};
}

inline std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that hold the text.
inline std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}
