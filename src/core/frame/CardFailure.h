#pragma once
// The failure of one card of a call that addresses several: the method's frame maps the failure as
// it would any other and puts the card's slot before its text ("Slot 3: Network timeout."), so that
// a station learns which card to look at.
#include <cstdint>
#include <exception>
#include <string>

#include "link/errors/ErrorCode.h"
#include "link/errors/ErrorManager.h"
#include "platform/ThreadCancellation.h"

struct CardFailure {
    std::int32_t slot;
    std::exception_ptr failure; // never a CardFailure itself
};

// What a card's failure text starts with.
std::string cardNamed(std::int32_t slot);

// The exception being handled, as the failure of the card at that slot; one that names its card
// already goes on as it is.
[[noreturn]] void raiseForCard(std::int32_t slot);
// A card's failure code with its text (the code's own when empty), as the failure of that card.
[[noreturn]] void raiseForCard(std::int32_t slot, ErrorCode code, std::string text);

// Runs one card's step of a call that addresses several; whatever it raises leaves as that card's
// failure, but for the unwinding of a cancelled thread, which must go on as it is.
template <class Step> void runForCard(std::int32_t slot, Step&& step) {
    try {
        step();
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        raiseForCard(slot);
    }
}

// The failure code kept from the cards of a call that asks each of them in turn and raises the
// last card's failure once all had their turn, named by that card.
class KeptCardFailure {
public:
    void keep(std::int32_t slot, ErrorCode code) {
        if (code == 0) return;
        code_ = code;
        slot_ = slot;
    }
    bool any() const { return code_ != 0; }
    // Raised with the code's own text, the card's slot before it.
    void raiseIfAny(const ErrorManager& errors) const;

private:
    ErrorCode code_ = 0;
    std::int32_t slot_ = 0;
};

// The code a card's failure carries, when it is a driver error raised inside the core; 0 otherwise.
ErrorCode internalCodeOf(const CardFailure& failure);
