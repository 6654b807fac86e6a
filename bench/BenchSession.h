#pragma once
// What the benchmark programs share: the test cards of the source tree they were built from, and a
// driver session that is closed however the benchmark ends.
#include <memory>
#include <string>

#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"

namespace bench {

// The build names the folder: the path of this file is relative to the build folder, not to where
// a benchmark runs.
inline const std::string kDataDir = ZELTO_BENCH_DATA_DIR;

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
