#pragma once
// What the benchmark programs share: the test cards of the source tree they were built from, and a
// driver session that is closed however the benchmark ends.
#include <filesystem>
#include <memory>
#include <string>

#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"

namespace bench {

inline const std::string kDataDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data").string();

struct Session {
    Session(const std::string& resource, const std::string& options) : driver(LibSwitch::Create()) {
        driver->Initialize(resource, false, true, options);
    }
    ~Session() {
        try {
            driver->Close();
        } catch (...) {
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    LibSwitchPath& path() { return *driver->Path; }
    std::unique_ptr<LibSwitch> driver;
};

} // namespace bench
