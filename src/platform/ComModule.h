#pragma once
// Stand-in for the lock count of a COM server module: the number of live COM objects and
// class-factory locks, which tells whether the library may be unloaded. One per process, atomic.
#include "platform/ComTypes.h"

// Each returns the count after the change.
LONG comModuleLock();
LONG comModuleUnlock();
LONG comModuleLockCount();
