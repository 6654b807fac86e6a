#include "switch/driver/ImpSwitch.h"

// Filled by the module definition loader's own files: until then no card brings relays, channels
// or tables into the model.
void ImpSwitch::LoadModuleDefinitions() {}
