#pragma once
// The object map of the driver's COM module: the classes the library serves and registers.
#include <vector>

#include "framework/module/CZeltoSwitchModule.h"

namespace driver {

std::vector<framework::ObjectMapEntry> driverObjectMap();

} // namespace driver
