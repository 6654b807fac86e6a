#pragma once
// Identity answers of emulated cards: the identity keys under "common/" of an object-protocol card,
// and the firmware-revision and module-identity commands of a Tarlo host and its cards.
#include <cstdint>
#include <optional>
#include <string>

#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"

namespace emulator {

struct ObjectIdentity {
    jboe::Object version = "1.0.0";
    jboe::Object vendor = "Card maker";
    jboe::Object model = "TOV-2601";
    jboe::Object serial = "SN0001";
    jboe::Object hardwareRevision = "A";
};

void setIdentity(HttpCard& card, const ObjectIdentity& identity);

// Command 0x1 at the host's own node (slot 0): "%4 %a1" status, revision text.
void answerFirmwareRevision(TarloEmulator& host, std::int32_t status, const std::string& revision);
// Command 0x7FFF0005 at a card's slot: "%4 %a1 %a1" status, serial text, model text (an absent
// model goes out as an empty array).
void answerModuleIdentity(TarloEmulator& host, int slot, std::int32_t status, const std::string& serial,
                          const std::optional<std::string>& model);

} // namespace emulator
