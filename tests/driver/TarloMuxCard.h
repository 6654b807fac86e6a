#pragma once
// One emulated Tarlo host with the test multiplexer card in slot 3, serving a whole session.
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "switch/loading/TestDefinitions.h"

namespace drvtest {

class TarloMuxCard {
public:
    explicit TarloMuxCard(const char* address) : host(address) {
        cards.add({3, loadingtest::testDefinition("mux.dcf"), "MUX_2W4"});
        started = host.start();
    }

    emulator::TarloEmulator host;
    emulator::TarloSessionCards cards{host};
    bool started = false;
};

} // namespace drvtest
