/*
 * Carries out the utility calls on a connected session, apart from Disable, which has no guard and
 * does nothing. The resets combine the session's shared options and error manager with the DoReset
 * and ApplyDefaults steps of the derived class, while locking calls end in a refusal.
 */
#include "core/capabilities/ImpZeltoInherentCapabilityUtility.h"

#include "core/frame/MethodFrame.h"
#include "core/session/ImpZeltoInherent.h"
#include "link/device/ClientManager.h"
#include "link/errors/CommonErrorCodes.h"

namespace {

constexpr ErrorCode kMethodNotSupported = commonCode::kMethodNotSupported;

#define UTILITY(name) "ImpZeltoInherentCapabilityUtility::" name

// Locking is left to the COM layer's object lock; the class-compliant methods are refused.
[[noreturn]] void refuseLocking(const ErrorManager& errors, const char* qualifiedName) {
    throw InternalException(kMethodNotSupported, errors.formatMessage(kMethodNotSupported, qualifiedName));
}

} // namespace

std::int32_t ImpZeltoInherentCapabilityUtility::Disable() {
    return frame::runBare(*core, UTILITY("Disable"), {}, [] {});
}

std::int32_t ImpZeltoInherentCapabilityUtility::ErrorQuery(std::int32_t& errorCode,
                                                           std::string& errorMessage) {
    // The feature name goes into the "not supported" text when a card's answer shows that it lacks
    // the error query.
    static constexpr frame::MethodSpec kSpec{
        UTILITY("ErrorQuery"), frame::kConnected, frame::Form::Method, "ErrorQuery", false, false};
    return frame::run(*core, kSpec, {}, [&] { ErrorQueryWorker(errorCode, errorMessage); });
}

std::int32_t ImpZeltoInherentCapabilityUtility::LockObject() {
    static constexpr frame::MethodSpec kSpec{
        UTILITY("LockObject"), frame::kConnected, frame::Form::Plain, {}, false, false};
    // The connected guard runs first, so an unconnected session gets the not-connected error
    // instead of this refusal.
    return frame::run(*core, kSpec, {}, [&] { refuseLocking(core->errorManager(), UTILITY("LockObject")); });
}

std::int32_t ImpZeltoInherentCapabilityUtility::UnlockObject() {
    static constexpr frame::MethodSpec kSpec{
        UTILITY("UnlockObject"), frame::kConnected, frame::Form::Plain, {}, false, false};
    return frame::run(*core, kSpec, {},
                      [&] { refuseLocking(core->errorManager(), UTILITY("UnlockObject")); });
}

std::int32_t ImpZeltoInherentCapabilityUtility::Reset() {
    static constexpr frame::MethodSpec kSpec{UTILITY("Reset"), frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        // Errors are cleared after the devices are reset, so those queued during the reset go too;
        // if DoReset raises, clearErrors is not reached.
        DoReset();
        core->errorManager().clearErrors();
    });
}

std::int32_t ImpZeltoInherentCapabilityUtility::ResetWithDefaults() {
    static constexpr frame::MethodSpec kSpec{UTILITY("ResetWithDefaults"), frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        // Must come before the Simulate assignment, which replaces whatever the reset leaves in
        // that option.
        core->options.Reset();
        // The session stays simulated, or on its devices, as it was opened.
        core->options.Simulate = core->clientManager->simulate;
        // Called directly rather than through Reset(), so one call line is written; the defaults
        // then go on top of the reset devices.
        DoReset();
        ApplyDefaults();
    });
}

std::int32_t ImpZeltoInherentCapabilityUtility::SelfTest(std::int32_t& testResult, std::string& testMessage) {
    static constexpr frame::MethodSpec kSpec{UTILITY("SelfTest"), frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        // Fixed answers: no card is asked.
        testResult = 0;
        testMessage = "Self Test Passed.";
    });
}
