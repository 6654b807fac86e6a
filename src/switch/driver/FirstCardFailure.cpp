#include "switch/driver/FirstCardFailure.h"

#include "core/frame/CardFailure.h"
#include "core/frame/FrameServices.h"
#include "core/frame/MethodFrame.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoException.h"

void FirstCardFailure::keep(const ModuleEntry* card, ErrorCode code) {
    if (code != 0) keep(card, code, {});
}

void FirstCardFailure::keepCurrent(const ModuleEntry* card) {
    // Mapped as the frame maps it, so that a failure that names its card already (one of a step
    // that reaches several cards) keeps that card.
    try {
        try {
            if (card != nullptr) raiseForCard(card->slot);
            throw;
        } catch (...) {
            frame::mapInnerFailure(session_, spec_);
        }
    } catch (const InternalException& e) {
        keep(nullptr, e.code, e.message);
    } catch (const Wardek::ZeltoException& e) {
        keep(nullptr, e.code(), e.text());
    }
}

void FirstCardFailure::keep(const ModuleEntry* card, ErrorCode code, const std::string& text) {
    if (first_) return;
    // A failure without a text of its own takes its code's.
    std::string message = text.empty() ? session_.errorManager().formatMessage(code) : text;
    if (card != nullptr) message = cardNamed(card->slot) + message;
    first_ = Failure{code, std::move(message)};
}

void FirstCardFailure::raiseFirst() const {
    if (first_) throw InternalException(first_->code, first_->text);
}
