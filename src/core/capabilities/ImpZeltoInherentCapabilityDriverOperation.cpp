/*
 * Answers the driver-operation calls from the option values held in the session core, and refuses
 * the settings the core does not offer. Each method hands a lambda to frame::run or
 * frame::runBare, which take the session lock and write the call line before the lambda runs.
 * Bodies that may throw, or that need a connected session, go through frame::run, because only
 * that form checks guards and turns an InternalException into the outward error. The constructor
 * also ties the accessors to property bindings, so a read through a binding takes the same framed
 * path as a direct call.
 */
#include "core/capabilities/ImpZeltoInherentCapabilityDriverOperation.h"

#include "core/frame/MethodFrame.h"
#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"
#include "link/device/HTTPClientManager.h"
#include "link/errors/CommonErrorCodes.h"

namespace {

constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;
// Raised by put_Simulate when false is asked of a session whose client manager is simulated.
constexpr ErrorCode kSimulationFixed = errorCode(0x80047062);

// Works by joining adjacent literals, so name must itself be a string literal: "get_Cache" gives
// "ImpZeltoInherentCapabilityDriverOperation::get_Cache" in the call log.
#define DRIVER_OPERATION(name) "ImpZeltoInherentCapabilityDriverOperation::" name

// With this spec a call on an unconnected session is still logged, then fails in checkGuards
// before its body runs, so an output argument keeps its old value.
constexpr frame::MethodSpec standard(std::string_view name) {
    return {name, frame::kConnected};
}
// For setters that need no connected session but whose body may raise, which rules out runBare.
constexpr frame::MethodSpec unguarded(std::string_view name) {
    return {name, frame::kNoGuard};
}

// Interchange checking and coercion records are not offered: only false may be asked for.
[[noreturn]] void refuseTrue(const ErrorManager& errors, const char* property) {
    // Relies on the frame::run around the calling body to become a Wardek::ZeltoException; from a
    // runBare body it would leave unmapped and without an error line.
    throw InternalException(kInvalidValue, errors.formatMessage(kInvalidValue, "true", property, "val"));
}

} // namespace

// Each binding stores this and pointers to the accessors, never a value, so a read goes to the
// options at that moment. A null setter is what makes readOnly() true.
ImpZeltoInherentCapabilityDriverOperation::ImpZeltoInherentCapabilityDriverOperation(ImpZeltoInherent* core)
    : DriverSetup{this, &Self::get_DriverSetup, nullptr},
      IoResourceDescriptor{this, &Self::get_IoResourceDescriptor, nullptr},
      LogicalName{this, &Self::get_LogicalName, nullptr}, InterchangeCheck{this, &Self::get_InterchangeCheck,
                                                                           &Self::put_InterchangeCheck},
      Cache{this, &Self::get_Cache, &Self::put_Cache},
      QueryInstrumentStatus{this, &Self::get_QueryInstrumentStatus, &Self::put_QueryInstrumentStatus},
      RangeCheck{this, &Self::get_RangeCheck, &Self::put_RangeCheck},
      RecordCoercions{this, &Self::get_RecordCoercions, &Self::put_RecordCoercions},
      Simulate{this, &Self::get_Simulate, &Self::put_Simulate}, core(core) {}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::ClearInterchangeWarnings() {
    return frame::runBare(*core, DRIVER_OPERATION("ClearInterchangeWarnings"), {}, [] {});
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::GetNextCoercionRecord(std::string& val) {
    // No coercion record is ever kept, so the answer is an empty text; clearing also wipes
    // whatever the caller's string held before.
    return frame::runBare(*core, DRIVER_OPERATION("GetNextCoercionRecord"), {}, [&] { val.clear(); });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::GetNextInterchangeWarning(std::string& val) {
    return frame::runBare(*core, DRIVER_OPERATION("GetNextInterchangeWarning"), {}, [&] { val.clear(); });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::InvalidateAllAttributes() {
    return frame::runBare(*core, DRIVER_OPERATION("InvalidateAllAttributes"), {}, [] {});
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::ResetInterchangeCheck() {
    return frame::runBare(*core, DRIVER_OPERATION("ResetInterchangeCheck"), {}, [] {});
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_DriverSetup(std::string& val) {
    static constexpr auto kSpec = standard(DRIVER_OPERATION("get_DriverSetup"));
    return frame::run(*core, kSpec, {}, [&] { val = core->options.DriverSetup; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_IoResourceDescriptor(std::string& val) {
    static constexpr auto kSpec = standard(DRIVER_OPERATION("get_IoResourceDescriptor"));
    return frame::run(*core, kSpec, {}, [&] { val = core->options.IoResourceDescriptor; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_LogicalName(std::string& val) {
    return frame::runBare(*core, DRIVER_OPERATION("get_LogicalName"), {}, [&] { val.clear(); });
}

// A constant, not an option: put_InterchangeCheck accepts nothing but false, so there is no state
// to read back.
std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_InterchangeCheck(bool& val) {
    return frame::runBare(*core, DRIVER_OPERATION("get_InterchangeCheck"), {}, [&] { val = false; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::put_InterchangeCheck(bool val) {
    static constexpr auto kSpec = unguarded(DRIVER_OPERATION("put_InterchangeCheck"));
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // False passes through as a logged call that changes nothing.
        if (val) refuseTrue(core->errorManager(), "InterchangeCheck");
    });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_Cache(bool& val) {
    return frame::runBare(*core, DRIVER_OPERATION("get_Cache"), {}, [&] { val = core->options.Cache; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::put_Cache(bool val) {
    static constexpr auto kSpec = unguarded(DRIVER_OPERATION("put_Cache"));
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // The cast gives null both when there is no client manager yet and when the manager is not
        // an HTTP one; then only the option changes. The manager is told first, so if setCaching
        // raises, the option keeps its old value.
        if (auto* http = dynamic_cast<HTTPClientManager*>(core->clientManager.get())) http->setCaching(val);
        core->options.Cache = val;
    });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_QueryInstrumentStatus(bool& val) {
    static constexpr auto kSpec = standard(DRIVER_OPERATION("get_QueryInstrumentStatus"));
    return frame::run(*core, kSpec, {}, [&] { val = core->options.QueryInstrumentStatus; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::put_QueryInstrumentStatus(bool val) {
    static constexpr auto kSpec = standard(DRIVER_OPERATION("put_QueryInstrumentStatus"));
    return frame::run(*core, kSpec, {{"val", val}}, [&] { core->options.QueryInstrumentStatus = val; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_RangeCheck(bool& val) {
    return frame::runBare(*core, DRIVER_OPERATION("get_RangeCheck"), {},
                          [&] { val = core->options.RangeCheck; });
}

// Bare, so the flag can be set without a connected session.
std::int32_t ImpZeltoInherentCapabilityDriverOperation::put_RangeCheck(bool val) {
    return frame::runBare(*core, DRIVER_OPERATION("put_RangeCheck"), {{"val", val}},
                          [&] { core->options.RangeCheck = val; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_RecordCoercions(bool& val) {
    return frame::runBare(*core, DRIVER_OPERATION("get_RecordCoercions"), {},
                          [&] { val = core->options.RecordCoercions; });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::put_RecordCoercions(bool val) {
    static constexpr auto kSpec = unguarded(DRIVER_OPERATION("put_RecordCoercions"));
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // The refusal comes before the store, so a call with true leaves the option untouched.
        if (val) refuseTrue(core->errorManager(), "RecordCoercions");
        core->options.RecordCoercions = false;
    });
}

std::int32_t ImpZeltoInherentCapabilityDriverOperation::get_Simulate(bool& val) {
    static constexpr auto kSpec = standard(DRIVER_OPERATION("get_Simulate"));
    return frame::run(*core, kSpec, {}, [&] { val = core->options.Simulate; });
}

// Switching is one-way for a session opened simulated: put_Simulate(false) raises kSimulationFixed
// and the option stays as it was. On a session with devices both values are accepted.
std::int32_t ImpZeltoInherentCapabilityDriverOperation::put_Simulate(bool val) {
    static constexpr auto kSpec = standard(DRIVER_OPERATION("put_Simulate"));
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // A simulated session has no devices to fall back on.
        if (!val && core->clientManager && core->clientManager->simulate)
            throw InternalException(kSimulationFixed,
                                    core->errorManager().formatMessage(kSimulationFixed, "Simulate"));
        // Only the option changes, not the client manager's own simulate flag; ResetWithDefaults
        // copies that flag back over this value.
        core->options.Simulate = val;
    });
}
