#pragma once
// The front-panel-open input of every object-protocol card, as one instrument: a setting goes to
// every card, a reading is accepted only when all cards agree. Tarlo cards take no part; a session
// without object-protocol cards does not offer the feature. The cards detect and open themselves.
#include <cstdint>

#include "core/capabilities/PropertyBinding.h"
#include "switch/parts/LibSwitchFpOpen.h"

class ImpZeltoInherent;

// How the cards detect the front-panel-open signal.
enum ZeltoSwitchDetectionEnum : std::int32_t {
    ZeltoSwitchDetectionRise = 1000,
    ZeltoSwitchDetectionFall = 1001,
    ZeltoSwitchDetectionHigh = 1002,
    ZeltoSwitchDetectionLow = 1003,
};

class ImpSwitchFpOpen : public LibSwitchFpOpen {
public:
    explicit ImpSwitchFpOpen(ImpZeltoInherent* core);

    std::int32_t ResetLatchedStatus() override;
    std::int32_t get_Enabled(bool* val) override;
    std::int32_t put_Enabled(bool val) override;
    // Any value is passed on; the cards judge it.
    std::int32_t get_Detection(std::int32_t* val) override;
    std::int32_t put_Detection(std::int32_t val) override;
    std::int32_t get_CurrentStatus(std::int32_t* val) override;
    std::int32_t get_LatchedStatus(std::int32_t* val) override;

    // PropertyBinding passes outputs by reference; the interface takes pointers.
    std::int32_t enabledOf(bool& val) { return get_Enabled(&val); }
    std::int32_t detectionOf(std::int32_t& val) { return get_Detection(&val); }
    std::int32_t currentStatusOf(std::int32_t& val) { return get_CurrentStatus(&val); }
    std::int32_t latchedStatusOf(std::int32_t& val) { return get_LatchedStatus(&val); }

    PropertyBinding<ImpSwitchFpOpen, bool> Enabled;
    PropertyBinding<ImpSwitchFpOpen, std::int32_t> Detection;
    PropertyBinding<ImpSwitchFpOpen, std::int32_t> CurrentStatus;
    PropertyBinding<ImpSwitchFpOpen, std::int32_t> LatchedStatus;
    // "switch/fp_open/" of every object-protocol card, set at start-up.
    std::int32_t fpOpenGroup = -1;
    ImpZeltoInherent* core;
};
