#include "core/frame/CardFailure.h"

#include "link/errors/InternalException.h"

std::string cardNamed(std::int32_t slot) {
    return "Slot " + std::to_string(slot) + ": ";
}

void raiseForCard(std::int32_t slot) {
    try {
        throw;
    } catch (const CardFailure&) {
        throw;
    } catch (...) {
        throw CardFailure{slot, std::current_exception()};
    }
}

void raiseForCard(std::int32_t slot, ErrorCode code, std::string text) {
    throw CardFailure{slot, std::make_exception_ptr(InternalException(code, std::move(text)))};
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
