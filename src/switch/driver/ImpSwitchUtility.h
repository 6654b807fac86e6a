#pragma once
// The utility capability of the switch: how the cards are reset, what Disable does, which settings
// a reset with defaults restores, and the instrument self-test.
#include "core/capabilities/ImpZeltoInherentCapabilityUtility.h"
#include "core/selftest/SelfTestTiming.h"

class CardTurns;

class ImpSwitchUtility : public ImpZeltoInherentCapabilityUtility {
public:
    explicit ImpSwitchUtility(ImpZeltoInherent* core) : ImpZeltoInherentCapabilityUtility(core) {}

    // Stops a scan that runs, then opens every relay on the cards and in the model; a card's
    // failure keeps no other card from either, and the first is raised at the end, naming its slot.
    // Bound to two seconds from the call whatever a card does (EmergencyStopTimes).
    std::int32_t Disable() override;
    // Runs every card's self-test (src/switch/selftest/).
    std::int32_t SelfTest(std::int32_t& testResult, std::string& testMessage) override;
    // Resets the cards, opens every relay and restores the scan settings.
    void DoReset() override;
    // Leaves the relay-level mode.
    void ApplyDefaults() override;

    // Deadline and poll interval of the object-protocol cards' self-test.
    SelfTestTiming selfTestTiming;

private:
    void resetTarloCards();
    void resetObjectCards();
    void openAllInMemory();
    // openAllInMemory, then the whole open image to the cards; with turns (the emergency stop's) a
    // card's failure leaves naming the card, and each card is waited for no longer than its turn.
    void openAll(CardTurns* turns);
};
