#pragma once
// Switch cards on the card emulator as the path tests, the path benchmarks and the demo drive them:
// a test card's definition, its coils and its debounce flag, over the object protocol on an HTTP
// card or over Tarlo at one slot of an emulated host.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "emulator/CoilCard.h"
#include "emulator/DefinitionCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "emulator/TarloPayload.h"
#include "link/jboe/Object.h"

namespace pathtest {

inline std::string readTextFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An object-protocol card. It answers "switch/is_debounced" with `settled`, marked as a value no
// cache may keep, as a card does for what changes by itself.
struct HttpSwitchCard {
    HttpSwitchCard(emulator::HttpEmulator& server, const std::string& name, const std::string& definition,
                   const std::string& model, std::size_t coilWords = 1)
        : card(server.addCard(name)), coils(coilWords) {
        emulator::serveDefinition(card, definition, model);
        coils.serve(card);
        // A card of today's firmware says whether it scans: it runs none.
        card.setValue("switch/scan/scanning", jboe::Object(false));
        card.onGet("switch/is_debounced",
                   [flag = settled](emulator::HttpCard&, const emulator::HttpRequest&) {
                       return emulator::HttpReply::changing(jboe::Object(flag->load()));
                   });
    }

    emulator::HttpCard& card;
    emulator::CoilCard coils;
    std::shared_ptr<std::atomic<bool>> settled = std::make_shared<std::atomic<bool>>(true);
};

// A Tarlo card of the switch class at one slot of the host; its files are served at the host's
// own node. It answers reset and release with status 0, and the is-debounced query with `settled`.
struct TarloSwitchCard {
    static constexpr std::uint32_t kReset = 0x7FFF000F;
    static constexpr std::uint32_t kRelease = 0x7FFF0002;
    static constexpr std::uint32_t kIsDebounced = 0x10003;
    static constexpr std::uint32_t kScanning = 0x7FFF001A;

    TarloSwitchCard(emulator::TarloEmulator& host, emulator::TarloFiles& files, int slot,
                    const std::string& definition, const std::string& model, std::size_t coilWords = 1)
        : definitionCard(host, files, slot), coils(coilWords) {
        host.setIdentify(slot, 0, 1);
        definitionCard.addFile("moduleDefinition.dcf", definition);
        definitionCard.setModel("", model);
        coils.serve(host, slot);
        for (std::uint32_t code : {kReset, kRelease})
            host.setHook(slot, code,
                         [](const emulator::TarloRequest&) { return emulator::TarloReply::status(0); });
        // A card of today's firmware says whether it scans: it runs none.
        host.setHook(slot, kScanning, [](const emulator::TarloRequest&) {
            return emulator::TarloReply{emulator::TarloPayload().i32(0).u8(0), true, false};
        });
        host.setHook(slot, kIsDebounced, [flag = settled](const emulator::TarloRequest&) {
            emulator::TarloPayload reply;
            reply.i32(0).i32(flag->load() ? 1 : 0);
            return emulator::TarloReply{reply, true, false};
        });
    }

    emulator::TarloDefinitionCard definitionCard;
    emulator::CoilCard coils;
    std::shared_ptr<std::atomic<bool>> settled = std::make_shared<std::atomic<bool>>(true);
};

} // namespace pathtest
