#include "platform/LocalTime.h"

#include "platform/ForkGuard.h"

#include <mutex>

namespace {
// Constant-initialised, with nothing to destroy: there before any initialiser of the library runs,
// and still there for a log line written while the process exits.
std::mutex conversionMutex;
} // namespace

std::mutex& forking::timeZoneMutex() {
    return conversionMutex;
}

std::tm localTimeOf(std::time_t when) {
    std::tm local{};
    const std::lock_guard lock(forking::timeZoneMutex());
    localtime_r(&when, &local);
    return local;
}
