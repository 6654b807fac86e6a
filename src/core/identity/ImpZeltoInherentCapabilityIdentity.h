#pragma once
// The identity capability of any instrument on the session core: the getters of the constant
// properties, over values the product supplies, and the eleven property bindings. The product adds
// the three getters that ask its instruments.
#include "core/capabilities/PropertyBinding.h"
#include "core/capabilities/zeltoInherentCapabilityIdentity.h"

class ImpZeltoInherent;

class ImpZeltoInherentCapabilityIdentity : public zeltoInherentCapabilityIdentity {
public:
    using Self = ImpZeltoInherentCapabilityIdentity;

    explicit ImpZeltoInherentCapabilityIdentity(ImpZeltoInherent* core);

    // Readable before Initialize and after Close, all but GroupCapabilities.
    std::int32_t get_Description(std::string& val) override;
    std::int32_t get_Revision(std::string& val) override;
    std::int32_t get_Vendor(std::string& val) override;
    std::int32_t get_GroupCapabilities(std::string& val) override;
    std::int32_t get_Identifier(std::string& val) override;
    std::int32_t get_SpecificationMajorVersion(std::int32_t& val) override;
    std::int32_t get_SpecificationMinorVersion(std::int32_t& val) override;
    std::int32_t get_SupportedInstrumentModels(std::string& val) override;

    // The product's constant values.
    virtual std::string GetDescriptionText() = 0;
    virtual std::string GetSupportedModelsText() = 0;
    virtual std::string GetIdentifierText() = 0;
    virtual std::string GetRevisionText() = 0;
    virtual std::string GetVendorText() = 0;
    virtual std::string GetGroupCapabilitiesText() = 0;
    virtual std::int32_t GetSpecificationMajorVersionValue() = 0;
    virtual std::int32_t GetSpecificationMinorVersionValue() = 0;

    PropertyBinding<Self, std::string> Description;
    PropertyBinding<Self, std::string> Revision;
    PropertyBinding<Self, std::string> Vendor;
    PropertyBinding<Self, std::string> GroupCapabilities;
    PropertyBinding<Self, std::string> Identifier;
    PropertyBinding<Self, std::string> InstrumentFirmwareRevision;
    PropertyBinding<Self, std::string> InstrumentManufacturer;
    PropertyBinding<Self, std::string> InstrumentModel;
    PropertyBinding<Self, std::int32_t> SpecificationMajorVersion;
    PropertyBinding<Self, std::int32_t> SpecificationMinorVersion;
    PropertyBinding<Self, std::string> SupportedInstrumentModels;
    ImpZeltoInherent* core;
};
