#pragma once
// The identity capability of the switch driver: the driver's constant texts, and the firmware
// revision, manufacturer and model read from the cards (bodies in src/switch/identity/).
#include "core/identity/ImpZeltoInherentCapabilityIdentity.h"

class ImpZeltoInherent;

class ImpSwitchIdentity : public ImpZeltoInherentCapabilityIdentity {
public:
    explicit ImpSwitchIdentity(ImpZeltoInherent* core) : ImpZeltoInherentCapabilityIdentity(core) {}

    std::int32_t get_InstrumentFirmwareRevision(std::string& val) override;
    std::int32_t get_InstrumentManufacturer(std::string& val) override;
    std::int32_t get_InstrumentModel(std::string& val) override;

    std::string GetDescriptionText() override;
    std::string GetSupportedModelsText() override;
    std::string GetIdentifierText() override;
    std::string GetRevisionText() override;
    std::string GetVendorText() override;
    std::string GetGroupCapabilitiesText() override;
    std::int32_t GetSpecificationMajorVersionValue() override;
    std::int32_t GetSpecificationMinorVersionValue() override;

    // Services of the instrument-specific capability, without a frame of their own: its frames
    // map what they raise.
    std::string GetSerialNumber();
    std::string GetInstrumentHardwareRevision();
};
