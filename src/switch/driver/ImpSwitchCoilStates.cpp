#include "switch/driver/ImpSwitch.h"

// Filled by the coil-state transfer's own files: until then the commanded image stays in memory
// and nothing is read from or sent to the cards.
void ImpSwitch::ReadCoilStates() {}
void ImpSwitch::WriteCoilStates() {}
std::int32_t ImpSwitch::GetRelayBits(std::int32_t, const std::vector<std::int32_t>&) {
    return 0;
}
