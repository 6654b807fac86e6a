#include "emulator/IdentityCard.h"

#include "emulator/TarloPayload.h"

namespace emulator {

void setIdentity(HttpCard& card, const ObjectIdentity& identity) {
    card.setValue("common/version", identity.version);
    card.setValue("common/vendor", identity.vendor);
    card.setValue("common/model", identity.model);
    card.setValue("common/serial", identity.serial);
    card.setValue("common/hardware_revision", identity.hardwareRevision);
}

void answerFirmwareRevision(TarloEmulator& host, std::int32_t status, const std::string& revision) {
    host.setHook(0, 0x1, [=](const TarloRequest&) {
        return TarloReply{TarloPayload().i32(status).bytesArray(revision), true, false};
    });
}

void answerModuleIdentity(TarloEmulator& host, int slot, std::int32_t status, const std::string& serial,
                          const std::optional<std::string>& model) {
    host.setHook(slot, 0x7FFF0005, [=](const TarloRequest&) {
        return TarloReply{TarloPayload().i32(status).bytesArray(serial).bytesArray(model.value_or("")), true,
                          false};
    });
}

} // namespace emulator
