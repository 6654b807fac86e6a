#pragma once
// The scan capability: the scan settings, the compiled scan steps and whether a scan this driver
// started is still running. Built with the driver object; it sends nothing until asked.
#include <cstdint>
#include <string>
#include <vector>

#include "core/capabilities/PropertyBinding.h"
#include "switch/parts/LibSwitchScan.h"
#include "switch/parts/ScanEntry.h"

class ImpZeltoInherent;

// Scan modes, trigger inputs and advanced outputs the reset restores.
enum : std::int32_t { kScanModeNone = 2, kTriggerInputImmediate = 1, kAdvancedOutputNone = 0 };

class ImpSwitchScan : public LibSwitchScan {
public:
    explicit ImpSwitchScan(ImpZeltoInherent* core);

    // The stored value while connected; 0x8004701D otherwise.
    std::int32_t get_NumberOfColumns(std::int32_t& val) override;
    std::int32_t get_NumberOfRows(std::int32_t& val) override;

    // Non-zero while a module reports a running scan: bit i for module i (modulo 32).
    std::int32_t QueryIsScanning();
    // Releases every compiled step and empties the list.
    void clearScanEntries();

    PropertyBinding<ImpSwitchScan, std::int32_t> NumberOfColumns;
    PropertyBinding<ImpSwitchScan, std::int32_t> NumberOfRows;
    ImpZeltoInherent* core;
    bool continuous = false;
    double delay = 0.0;
    std::string list;
    std::int32_t mode = kScanModeNone;
    std::int32_t repeat = 0;
    bool initiated = false;
    // Written by the module definition loader; the first card's values stand.
    std::int32_t numberOfColumns = -1;
    std::int32_t numberOfRows = -1;
    std::vector<ScanEntry> scanEntries;
    std::int32_t input = kTriggerInputImmediate;
    std::int32_t advancedOutput = kAdvancedOutputNone;
    // The "switch/scan/" group of every card, set at start-up.
    std::int32_t scanGroup = -1;
};
