/*
 * The behaviour comes from the ItemCollection base; only the core and the getter names are
 * supplied here.
 */
#include "switch/parts/ImpSwitchAttenuators.h"

namespace {

constexpr collection::MethodNames kNames{"ImpSwitchAttenuators::get_Item", "ImpSwitchAttenuators::get_Name",
                                         "ImpSwitchAttenuators::get_Count"};

} // namespace

ImpSwitchAttenuators::ImpSwitchAttenuators(ImpZeltoInherent* core) : ItemCollection(core, kNames) {}
