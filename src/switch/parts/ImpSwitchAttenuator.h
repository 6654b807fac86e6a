#pragma once
// One attenuator of the attenuator collection: a group of relays whose states together select an
// attenuation in dB, either as an unsigned code times a step plus an offset (linear mode) or as a
// table of fixed settings with the relay masks that make them (table mode). It holds no setting of
// its own: reading asks the relays, writing sets them and sends them.
#include <cstdint>
#include <string>
#include <vector>

#include "switch/model/ModelTables.h"
#include "switch/parts/LibSwitchAttenuator.h"

class ImpZeltoInherent;

class ImpSwitchAttenuator : public LibSwitchAttenuator {
public:
    // Copies the switch model's record; logs, checks and sends nothing.
    ImpSwitchAttenuator(ImpZeltoInherent* core, AttenuatorEntry entry);

    // Table mode: the setting of the first entry whose mask is the relay pattern, else the sum of
    // the value map's entries that account for it (0x8004441B when bits are left over). Linear
    // mode: pattern * step + offset.
    std::int32_t get_Setting(double& val) override;
    // Table mode: the first entry within 0.01 dB, else a greedy sum of the value map within 0.01.
    // Linear mode: the nearest code, up to four steps beyond either end taken as that end. A value
    // that cannot be made raises 0x80047010; nothing is changed then.
    std::int32_t put_Setting(double val) override;

    bool IsTableMode() const;

    ImpZeltoInherent* core;
    std::string name; // slot number, "!", the definition's name
    std::int32_t moduleIndex;
    std::vector<std::int32_t> relayBits; // coil of code bit i; -1 for a bit the definition leaves out
    double step;
    double offset;
    std::int32_t width;
    std::vector<AttenuatorStep> steps;
};
