// The one COM module of libZeltoSwitch.so. Made when the library loads, it files the driver class
// in the process's class table, so that creation by class id inside the process (the IVI-C
// sessions do this) reaches the real driver object; the exported entry points serve the same map
// to clients that load the library as a COM server.
#include "driver/module/DriverObjectMap.h"

namespace {

// Lives from the library's load to its unload; the module revokes its class filing itself.
framework::CZeltoSwitchModule driverModule(driver::driverObjectMap());

} // namespace
