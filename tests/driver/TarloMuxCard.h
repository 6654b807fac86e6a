#pragma once
// One emulated Tarlo host with the test multiplexer card in slot 3: identity, coils, and the reset
// and release requests a session sends, answered as a card does.
#include <cstdint>
#include <string>

#include "emulator/CoilCard.h"
#include "emulator/IdentityCard.h"
#include "emulator/TarloEmulator.h"
#include "switch/loading/TestDefinitions.h"

namespace drvtest {

class TarloMuxCard {
public:
    explicit TarloMuxCard(const char* address) : host(address) {
        host.setIdentify(3, 0, 1);
        emulator::CoilCard(0).serve(host, 3);
        for (std::uint32_t code : {kReset, kRelease})
            host.setHook(3, code,
                         [](const emulator::TarloRequest&) { return emulator::TarloReply::status(0); });
        emulator::answerFirmwareRevision(host, 0, "1.0");
        emulator::answerModuleIdentity(host, 3, 0, "SN3", std::string("MUX_2W4"));
        started = host.start();
    }

    static constexpr std::uint32_t kReset = 0x7FFF000F;
    static constexpr std::uint32_t kRelease = 0x7FFF0002;

    emulator::TarloEmulator host;
    loadingtest::TarloTestCards cards{host, {3}};
    bool started = false;
};

} // namespace drvtest
