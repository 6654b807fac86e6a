#pragma once
// The public switch-driver interface through which the COM layer reaches every capability. The
// capability objects belong to the switch driver object; LibSwitch frees nothing itself.
#include "core/capabilities/PropertyBinding.h"
#include "core/session/zeltoInherent.h"

class zeltoInherentCapabilityUtility;
class zeltoInherentCapabilityDriverOperation;
class zeltoInherentCapabilityIdentity;
class LibSwitchChannels;
class LibSwitchPath;
class LibSwitchScan;
class LibSwitchInstrumentSpecific;

class LibSwitch : public zeltoInherent {
public:
    // A new switch driver object; the caller owns it and deletes it through this interface.
    static LibSwitch* Create();

    zeltoInherentCapabilityUtility* Utility = nullptr;
    zeltoInherentCapabilityDriverOperation* DriverOperation = nullptr;
    zeltoInherentCapabilityIdentity* Identity = nullptr;
    LibSwitchChannels* Channels = nullptr;
    LibSwitchPath* Path = nullptr;
    LibSwitchScan* Scan = nullptr;
    LibSwitchInstrumentSpecific* InstrumentSpecific = nullptr;
    PropertyBinding<LibSwitch, bool> Initialized;
};
