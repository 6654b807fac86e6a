/*
 * Answers the identity getters with a not-supported failure in place of a value. A getter hands
 * the driver core and a method name to one shared helper, which runs a body that only throws
 * inside a method frame. Whatever the frame returns is passed on as the getter's status. The
 * output arguments are unnamed and never written, so a caller's variable keeps what it held
 * before.
 */
#include "switch/driver/ImpSwitchIdentity.h"

#include "core/frame/MethodFrame.h"
#include "core/session/ImpZeltoInherent.h"

namespace {

// Filled by the identity capability's own files: until then every getter reports that it is not
// supported rather than an empty answer.
std::int32_t notYetSupported(ImpZeltoInherent& core, std::string_view name) {
    // No guard is asked for here, whereas ImpSwitchUtility::Disable asks for kConnected in its
    // spec.
    const frame::MethodSpec spec{name, frame::kNoGuard};
    return frame::run(core, spec, {}, [&] {
        // The same constant goes into the exception and into its message, so code and text cannot
        // drift apart.
        constexpr ErrorCode kInternal = errorCode(0x80044000);
        throw InternalException(kInternal,
                                core.errorManager().formatMessage(kInternal, "Operation Not Supported"));
    });
}

} // namespace

std::int32_t ImpSwitchIdentity::get_Description(std::string&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_Description");
}
std::int32_t ImpSwitchIdentity::get_Revision(std::string&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_Revision");
}
std::int32_t ImpSwitchIdentity::get_Vendor(std::string&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_Vendor");
}
std::int32_t ImpSwitchIdentity::get_GroupCapabilities(std::string&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_GroupCapabilities");
}
std::int32_t ImpSwitchIdentity::get_Identifier(std::string&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_Identifier");
}
// This getter and the next two give ImpSwitchIdentity as the class in their frame name, the others
// the core capability class, so a search by frame name has to try both prefixes.
std::int32_t ImpSwitchIdentity::get_InstrumentFirmwareRevision(std::string&) {
    return notYetSupported(*core, "ImpSwitchIdentity::get_InstrumentFirmwareRevision");
}
std::int32_t ImpSwitchIdentity::get_InstrumentManufacturer(std::string&) {
    return notYetSupported(*core, "ImpSwitchIdentity::get_InstrumentManufacturer");
}
std::int32_t ImpSwitchIdentity::get_InstrumentModel(std::string&) {
    return notYetSupported(*core, "ImpSwitchIdentity::get_InstrumentModel");
}
std::int32_t ImpSwitchIdentity::get_SpecificationMajorVersion(std::int32_t&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_SpecificationMajorVersion");
}
std::int32_t ImpSwitchIdentity::get_SpecificationMinorVersion(std::int32_t&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_SpecificationMinorVersion");
}
std::int32_t ImpSwitchIdentity::get_SupportedInstrumentModels(std::string&) {
    return notYetSupported(*core, "ImpZeltoInherentCapabilityIdentity::get_SupportedInstrumentModels");
}
