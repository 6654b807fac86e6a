/*
 * Resets by whole-object assignment, so a newly added field is reset too unless moved across
 * first.
 */
#include "core/options/DriverOptions.h"

#include <utility>

void DriverOptions::Reset() {
    DriverOptions defaults;
    defaults.DriverSetup = std::move(DriverSetup);
    defaults.IoResourceDescriptor = std::move(IoResourceDescriptor);
    *this = std::move(defaults);
}
