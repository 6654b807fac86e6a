/*
 * Turns model names into the file names tried for them, and decides which texts may serve as a
 * plain file name. All of it is text work; no function here touches the file system.
 */
#include "switch/loading/DefinitionFileNames.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kDefinitionExtension = ".dcf";

std::string lowerCase(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

bool startsWith(const std::string& a, const std::string& b) {
    return a.compare(0, b.size(), b) == 0;
}

std::string libraryFolderFrom(const std::string& value) {
    if (value.size() > 1 && !endsWith(value, "\\") && !endsWith(value, "/")) return value + "/";
    return value;
}

std::pair<std::string, std::string> localDefinitionFileNames(const std::string& name) {
    std::string first = name;
    if (const std::size_t dash = first.find('-'); dash != std::string::npos) first[dash] = '_';
    // A name given with its extension is not given a second one.
    if (!endsWith(lowerCase(first), kDefinitionExtension)) first += kDefinitionExtension;
    // "TOV-2615-A" gives "tov_2615-a.dcf" here and "tov_2615_a.dcf" as the second name; with a
    // single dash both are equal.
    first = lowerCase(first);
    std::string second = first;
    std::replace(second.begin(), second.end(), '-', '_');
    return {first, second};
}

// The explicit length 3 keeps the NUL in the searched set, which would otherwise end before it.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}
