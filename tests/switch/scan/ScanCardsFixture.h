#pragma once
// Sessions for the scan tests: a switch driver object opened on emulated scan cards of the test card
// "scan.dcf" (rows R1, R2, columns C1, C2 and the bus X; three coil words), all over the object
// protocol or all over Tarlo, and the driver's scan capability.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/ScanCard.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/EmulatedSwitchSession.h"
#include "switch/path/PathSessionSupport.h"

namespace scantest {

using pathtest::Transport;
using pathtest::transportName;

inline const std::string& scanCardDefinition() {
    static const std::string text = pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/scan.dcf");
    return text;
}

// The coil words a step leaves on a card: {word 0, word 1, word 2}.
using Image = std::vector<std::uint32_t>;

// The card the sessions are opened on: scan.dcf unless a test names another.
struct CardDefinition {
    std::string text = scanCardDefinition();
    std::string model = "SCN-2X2";
    std::size_t coilWords = 3;
};

class ScanCards {
public:
    // cards cards on the transport; Tarlo cards sit at slots 3, 4, ... of a host at `tarloHost`.
    ScanCards(Transport transport, std::size_t cards, const std::string& tarloHost,
              const std::string& options = "", const CardDefinition& definition = {}) {
        if (transport == Transport::ObjectProtocol) {
            http = std::make_unique<emulator::HttpEmulator>("127.0.0.1");
            for (std::size_t k = 0; k < cards; ++k) {
                httpCards.push_back(std::make_unique<pathtest::HttpSwitchCard>(
                    *http, "slot1_" + std::to_string(2 + k), definition.text, definition.model,
                    definition.coilWords));
                scan.push_back(std::make_unique<emulator::ScanCard>(httpCards.back()->coils));
                scan.back()->serve(httpCards.back()->card);
            }
            resource = "TCPIP0::" + http->host() + "::INSTR";
        } else {
            host = std::make_unique<emulator::TarloEmulator>(tarloHost);
            files.serve(*host);
            for (std::size_t k = 0; k < cards; ++k) {
                tarloCards.push_back(std::make_unique<pathtest::TarloSwitchCard>(
                    *host, files, static_cast<int>(3 + k), definition.text, definition.model,
                    definition.coilWords));
                scan.push_back(std::make_unique<emulator::ScanCard>(tarloCards.back()->coils));
                scan.back()->serve(*host, static_cast<int>(3 + k));
            }
            EXPECT_TRUE(host->start());
            resource = "TCPIP0::" + tarloHost + "::INSTR";
        }
        opened = session.open(resource, options);
    }

    ImpSwitchScan& driverScan() { return session.driver().scan(); }
    LibSwitchScan& lib() { return *session.lib->Scan; }
    // A channel of card k, qualified with its slot.
    std::string name(std::size_t k, const std::string& channel) {
        return std::to_string(session.model().modules.at(k).slot) + "!" + channel;
    }
    emulator::CoilCard& coils(std::size_t k) {
        return http ? httpCards.at(k)->coils : tarloCards.at(k)->coils;
    }
    bool tarlo() const { return host != nullptr; }

    std::unique_ptr<emulator::HttpEmulator> http;
    std::vector<std::unique_ptr<pathtest::HttpSwitchCard>> httpCards;
    std::unique_ptr<emulator::TarloEmulator> host;
    emulator::TarloFiles files;
    std::vector<std::unique_ptr<pathtest::TarloSwitchCard>> tarloCards;
    std::vector<std::unique_ptr<emulator::ScanCard>> scan;
    std::string resource;
    pathtest::PathSession session; // closed before the cards go
    Outcome opened;
};

} // namespace scantest
