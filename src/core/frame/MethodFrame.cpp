#include "core/frame/MethodFrame.h"

#include <set>
#include <string>

#include "core/frame/CardFailure.h"
#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ZeltoStreamException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"
#include "link/jboe/BadAccess.h"
#include "link/log/FunctionLogger.h"

namespace frame {

namespace {

constexpr ErrorCode kNotConnected = errorCode(0x8004701D);
constexpr ErrorCode kWrongMode = E_ZELTOSWITCH_WRONG_MODE;
constexpr ErrorCode kScanning = errorCode(0x80042006);
constexpr ErrorCode kInstrumentError = commonCode::kInstrumentError;
constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
constexpr ErrorCode kNetwork = E_ZELTOSWITCH_NET_ERROR;
constexpr ErrorCode kMethodNotSupported = commonCode::kMethodNotSupported;
constexpr ErrorCode kPropertyNotSupported = commonCode::kPropertyNotSupported;

InternalException formatted(const ErrorManager& errors, ErrorCode code, const std::string& insert) {
    return InternalException(code, errors.formatMessage(code, insert));
}

InternalException notSupported(const ErrorManager& errors, const MethodSpec& spec) {
    switch (spec.form) {
    case Form::Method:
        return formatted(errors, kMethodNotSupported, std::string(spec.feature));
    case Form::Property:
        return formatted(errors, kPropertyNotSupported, std::string(spec.feature));
    case Form::Plain:
        break;
    }
    return formatted(errors, kInternal, "Operation Not Supported");
}

// A card that lacks the object answers "not found" or "method not allowed", and nothing else failed.
bool isMissingFeature(const std::set<int>& codes) {
    return codes.size() == 1 && (*codes.begin() == 404 || *codes.begin() == 405);
}

// One card's failure mapped as the method's own, its text after the card's name.
[[noreturn]] void mapCardFailure(FrameServices& session, const MethodSpec& spec, const CardFailure& card) {
    const ErrorManager& errors = session.errorManager();
    const auto named = [&](ErrorCode code, const std::string& text) {
        return InternalException(code,
                                 cardNamed(card.slot) + (text.empty() ? errors.formatMessage(code) : text));
    };
    try {
        try {
            std::rethrow_exception(card.failure);
        } catch (...) {
            mapInnerFailure(session, spec);
        }
    } catch (const InternalException& e) {
        throw named(e.code, e.message);
    } catch (const Wardek::ZeltoException& e) {
        // Already outward (a card's instrument error, a failure a nested call logged): it goes on as
        // such, named, and writes no second error line.
        const InternalException n = named(e.code(), e.text());
        throw Wardek::ZeltoException(n.code, n.message);
    }
}

} // namespace

void writeCallLine(FunctionLogger& log, std::string_view name, Params params) {
    // A closed log would drop the line; the parameters are not even formatted then.
    if (name.empty() || !log.isOpen()) return;
    for (const LoggedParam& param : params)
        param.writeTo(log);
    log.logFunctionCall(std::string(name));
}

void raise(const ErrorManager& errors, ErrorCode code) {
    throw InternalException(code, errors.formatMessage(code));
}

void raise(const ErrorManager& errors, ErrorCode code, const std::string& a, const std::string& b,
           const std::string& c) {
    throw InternalException(code, errors.formatMessage(code, a, b, c));
}

void checkGuards(FrameServices& session, unsigned guards) {
    const ErrorManager& errors = session.errorManager();
    if ((guards & kConnected) && !session.isConnected()) raise(errors, kNotConnected);
    if ((guards & kRelayModeOff) && session.isRelayLevelMode()) raise(errors, kWrongMode);
    if ((guards & kRelayModeOn) && !session.isRelayLevelMode()) raise(errors, kWrongMode);
    if ((guards & kNotScanning) && session.QueryIsScanning() != 0) raise(errors, kScanning);
}

void mapInnerFailure(FrameServices& session, const MethodSpec& spec) {
    const ErrorManager& errors = session.errorManager();
    // The subclasses come first: the handlers of their bases would take them.
    try {
        throw;
    } catch (const CardFailure& card) {
        mapCardFailure(session, spec, card);
    } catch (const jboe::CheckTransfer&) {
        throw Wardek::ZeltoException(kInstrumentError, errors.formatMessage(kInstrumentError));
    } catch (const jboe::EmptyTransfer&) {
        throw notSupported(errors, spec);
    } catch (const jboe::BadTransfer& e) {
        if (spec.tolerant && isMissingFeature(e.codes())) throw notSupported(errors, spec);
        throw formatted(errors, kNetwork, e.what());
    } catch (const jboe::BadAccess& e) {
        throw formatted(errors, kInternal, e.what());
    } catch (const ZeltoStreamException& e) {
        throw formatted(errors, e.code, e.message);
    }
}

void raiseOutward(FrameServices& session, InternalException& e) {
    // No error leaves the core without a text: a code raised bare gets its own.
    if (e.message.empty()) e.message = session.errorManager().formatMessage(e.code);
    session.errorManager().throwException(std::move(e));
}

} // namespace frame
