/*
 * Builds one emulated card from a spec and serves it in one of two forms. Each form sets only its
 * own server and card pointers, and the accessors tell the forms apart by which are null.
 */
#include "support/FormCard.h"

namespace testsupport {

FormCard::FormCard(bool tarlo, const char* address, const std::string& definition,
                   std::optional<std::string> selfTestFailure) {
    // These slot numbers must match those written into name(), scan() and coils().
    emulator::SessionCardSpec spec(tarlo ? 3 : 101, definition);
    spec.selfTestFailure = std::move(selfTestFailure);
    if (tarlo) {
        host_ = std::make_unique<emulator::TarloEmulator>(address);
        tarloCards_ = std::make_unique<emulator::TarloSessionCards>(*host_);
        tarloCards_->add(spec);
        started_ = host_->start();
        resource_ = std::string("TCPIP0::") + address + "::INSTR";
    } else {
        http_ = std::make_unique<emulator::HttpEmulator>();
        objectCard_ = std::make_unique<emulator::ObjectSessionCard>(*http_, spec);
        started_ = true;
        resource_ = "TCPIP0::" + http_->host() + "::INSTR";
    }
}

} // namespace testsupport
