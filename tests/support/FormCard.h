#pragma once
// One emulated card that serves a whole session, as the card-emulator program would, in one of its
// two forms: an object-protocol card at slot 101 on an HTTP server of its own, or a Tarlo card at
// slot 3 of a host at the given address (each test its own). Made from a module definition's text.
#include <memory>
#include <optional>
#include <string>

#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"

namespace testsupport {

class FormCard {
public:
    FormCard(bool tarlo, const char* address, const std::string& definition,
             std::optional<std::string> selfTestFailure = std::nullopt);
    FormCard(const FormCard&) = delete;
    FormCard& operator=(const FormCard&) = delete;

    // The Tarlo host could be bound (an HTTP server always is).
    bool started() const { return started_; }
    const std::string& resource() const { return resource_; }
    // A channel's name qualified with the card's slot.
    std::string name(const std::string& channel) const { return (host_ ? "3!" : "101!") + channel; }
    emulator::ScanCard& scan() { return tarloCards_ ? tarloCards_->scan(3) : objectCard_->scan(); }
    emulator::CoilCard& coils() { return tarloCards_ ? tarloCards_->coils(3) : objectCard_->coils(); }
    // The form's server; the other is null.
    emulator::TarloEmulator* host() { return host_.get(); }
    emulator::HttpEmulator* http() { return http_.get(); }

private:
    // Each server is destroyed after the cards it serves.
    std::unique_ptr<emulator::HttpEmulator> http_;
    std::unique_ptr<emulator::ObjectSessionCard> objectCard_;
    std::unique_ptr<emulator::TarloEmulator> host_;
    std::unique_ptr<emulator::TarloSessionCards> tarloCards_;
    std::string resource_;
    bool started_ = false;
};

} // namespace testsupport
