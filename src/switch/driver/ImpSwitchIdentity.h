#pragma once
// The identity capability of the switch driver. Its getters are filled by the identity
// capability's own files.
#include "core/capabilities/zeltoInherentCapabilityIdentity.h"

class ImpZeltoInherent;

class ImpSwitchIdentity : public zeltoInherentCapabilityIdentity {
public:
    explicit ImpSwitchIdentity(ImpZeltoInherent* core) : core(core) {}

    std::int32_t get_Description(std::string& val) override;
    std::int32_t get_Revision(std::string& val) override;
    std::int32_t get_Vendor(std::string& val) override;
    std::int32_t get_GroupCapabilities(std::string& val) override;
    std::int32_t get_Identifier(std::string& val) override;
    std::int32_t get_InstrumentFirmwareRevision(std::string& val) override;
    std::int32_t get_InstrumentManufacturer(std::string& val) override;
    std::int32_t get_InstrumentModel(std::string& val) override;
    std::int32_t get_SpecificationMajorVersion(std::int32_t& val) override;
    std::int32_t get_SpecificationMinorVersion(std::int32_t& val) override;
    std::int32_t get_SupportedInstrumentModels(std::string& val) override;

    ImpZeltoInherent* core;
};
