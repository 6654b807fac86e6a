#pragma once
// Work that must reach every card whatever one of them answers (the emergency stop): a card's
// failure is kept rather than raised, so the next card is still served, and the first one kept is
// raised once every card had its turn, its text naming the card's slot.
#include <optional>
#include <string>

#include "core/frame/MethodSpec.h"
#include "link/errors/ErrorCode.h"
#include "platform/ThreadCancellation.h"
#include "switch/model/ModuleEntry.h"

class FrameServices;

class FirstCardFailure {
public:
    FirstCardFailure(FrameServices& session, const frame::MethodSpec& spec)
        : session_(session), spec_(spec) {}

    // A card's failure code (0 is none); card null when no one card is to blame.
    void keep(const ModuleEntry* card, ErrorCode code);
    // Runs one card's step; its failure is kept, mapped as the method's frame maps it.
    template <class Step> void attempt(const ModuleEntry* card, Step&& step) {
        try {
            step();
        } catch (...) {
            if (unwindingCancelledThread()) throw;
            keepCurrent(card);
        }
    }
    bool failed() const { return first_.has_value(); }
    // Raises the first failure kept, if any, as the method's own error.
    void raiseFirst() const;

private:
    // The exception being handled; what the frame would not map (running out of memory) goes on.
    void keepCurrent(const ModuleEntry* card);
    void keep(const ModuleEntry* card, ErrorCode code, const std::string& text);

    struct Failure {
        ErrorCode code;
        std::string text;
    };
    FrameServices& session_;
    const frame::MethodSpec& spec_;
    std::optional<Failure> first_;
};
