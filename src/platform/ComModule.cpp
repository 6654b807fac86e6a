/*
 * Keeps one process-wide atomic count that other code raises, lowers and reads.
 */
#include "platform/ComModule.h"

#include <atomic>

namespace {
std::atomic<LONG> lockCount{0};
}

LONG comModuleLock() {
    return ++lockCount;
}
LONG comModuleUnlock() {
    return --lockCount;
}
LONG comModuleLockCount() {
    return lockCount.load();
}
