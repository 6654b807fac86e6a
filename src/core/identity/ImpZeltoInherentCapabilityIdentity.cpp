/*
 * Runs the getters of the constant identity properties inside the method frame. Each one pairs a
 * compile-time spec (call-line name and guards) with a lambda that copies a value supplied by the
 * product into val, and returns whatever frame::run returns. If the product's function throws, the
 * assignment has not happened and val keeps its old content. The constructor ties the public
 * property members to the getters, so a read through a property ends up in the same frame.
 */
#include "core/identity/ImpZeltoInherentCapabilityIdentity.h"

#include "core/frame/MethodFrame.h"
#include "core/session/ImpZeltoInherent.h"

namespace {

// Joins adjacent string literals, so the argument must itself be a literal; the joined name has
// static storage, which the string_view in a spec needs.
#define IDENTITY(name) "ImpZeltoInherentCapabilityIdentity::" name

// The fields left out keep their defaults: plain form, not tolerant, closing check on.
constexpr frame::MethodSpec unguarded(std::string_view name) {
    return {name, frame::kNoGuard};
}

} // namespace

// The firmware, manufacturer and model getters have no body here. Members are initialised in
// declaration order, so core is set after the bindings, and no property may be read before
// construction ends. core is not owned and each getter dereferences it.
ImpZeltoInherentCapabilityIdentity::ImpZeltoInherentCapabilityIdentity(ImpZeltoInherent* core)
    : Description{this, &Self::get_Description}, Revision{this, &Self::get_Revision},
      Vendor{this, &Self::get_Vendor}, GroupCapabilities{this, &Self::get_GroupCapabilities},
      Identifier{this, &Self::get_Identifier},
      InstrumentFirmwareRevision{this, &Self::get_InstrumentFirmwareRevision},
      InstrumentManufacturer{this, &Self::get_InstrumentManufacturer},
      InstrumentModel{this, &Self::get_InstrumentModel},
      SpecificationMajorVersion{this, &Self::get_SpecificationMajorVersion},
      SpecificationMinorVersion{this, &Self::get_SpecificationMinorVersion},
      SupportedInstrumentModels{this, &Self::get_SupportedInstrumentModels}, core(core) {}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_Description(std::string& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_Description"));
    return frame::run(*core, kSpec, {}, [&] { val = GetDescriptionText(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_Revision(std::string& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_Revision"));
    return frame::run(*core, kSpec, {}, [&] { val = GetRevisionText(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_Vendor(std::string& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_Vendor"));
    return frame::run(*core, kSpec, {}, [&] { val = GetVendorText(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_GroupCapabilities(std::string& val) {
    // Spelled out because unguarded() would drop the connection guard.
    static constexpr frame::MethodSpec kSpec{IDENTITY("get_GroupCapabilities"), frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = GetGroupCapabilitiesText(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_Identifier(std::string& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_Identifier"));
    return frame::run(*core, kSpec, {}, [&] { val = GetIdentifierText(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_SpecificationMajorVersion(std::int32_t& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_SpecificationMajorVersion"));
    return frame::run(*core, kSpec, {}, [&] { val = GetSpecificationMajorVersionValue(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_SpecificationMinorVersion(std::int32_t& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_SpecificationMinorVersion"));
    return frame::run(*core, kSpec, {}, [&] { val = GetSpecificationMinorVersionValue(); });
}

std::int32_t ImpZeltoInherentCapabilityIdentity::get_SupportedInstrumentModels(std::string& val) {
    static constexpr auto kSpec = unguarded(IDENTITY("get_SupportedInstrumentModels"));
    return frame::run(*core, kSpec, {}, [&] { val = GetSupportedModelsText(); });
}
