#pragma once
// One compiled step of a scan list: the paths it connects and the channel pairs it disconnects.
#include <string>
#include <utility>
#include <vector>

struct ScanEntry {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> disconnects;

    // Frees the step's lists; nothing else happens.
    void release() {
        paths.clear();
        disconnects.clear();
    }
};
