/*
 * Wraps a card's exception together with its slot, and unwraps it again to read its code.
 */
#include "core/frame/CardFailure.h"

#include "link/errors/InternalException.h"

std::string cardNamed(std::int32_t slot) {
    return "Slot " + std::to_string(slot) + ": ";
}

void raiseForCard(std::int32_t slot) {
    try {
        // Needs an exception in flight; without one, a bare throw ends the program.
        throw;
    } catch (const CardFailure&) {
        // Passing it on unchanged keeps the innermost slot and prevents nested wrapping.
        throw;
    } catch (...) {
        throw CardFailure{slot, std::current_exception()};
    }
}

void raiseForCard(std::int32_t slot, ErrorCode code, std::string text) {
    throw CardFailure{slot, std::make_exception_ptr(InternalException(code, std::move(text)))};
}

void KeptCardFailure::raiseIfAny(const ErrorManager& errors) const {
    if (code_ != 0) raiseForCard(slot_, code_, errors.formatMessage(code_));
}

ErrorCode internalCodeOf(const CardFailure& failure) {
    try {
        std::rethrow_exception(failure.failure);
    } catch (const InternalException& e) {
        return e.code;
    } catch (...) {
        return 0;
    }
}
