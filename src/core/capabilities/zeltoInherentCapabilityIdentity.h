/*
 * Declares read-only access to texts and numbers that identify driver and instrument, each getter
 * filling the caller's argument and returning an integer.
 */
#pragma once
// The IVI inherent identity group: the driver's own texts and the instrument's, read from the cards.
#include <cstdint>
#include <string>

class zeltoInherentCapabilityIdentity {
public:
    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~zeltoInherentCapabilityIdentity() = default;
    virtual std::int32_t get_Description(std::string& val) = 0;
    virtual std::int32_t get_Revision(std::string& val) = 0;
    virtual std::int32_t get_Vendor(std::string& val) = 0;
    virtual std::int32_t get_GroupCapabilities(std::string& val) = 0;
    virtual std::int32_t get_Identifier(std::string& val) = 0;
    virtual std::int32_t get_InstrumentFirmwareRevision(std::string& val) = 0;
    virtual std::int32_t get_InstrumentManufacturer(std::string& val) = 0;
    virtual std::int32_t get_InstrumentModel(std::string& val) = 0;
    // Major and minor numbers come from separate calls, as integers rather than one joined text.
    virtual std::int32_t get_SpecificationMajorVersion(std::int32_t& val) = 0;
    virtual std::int32_t get_SpecificationMinorVersion(std::int32_t& val) = 0;
    virtual std::int32_t get_SupportedInstrumentModels(std::string& val) = 0;
};
