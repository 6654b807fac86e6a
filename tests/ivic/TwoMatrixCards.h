#pragma once
// Two cards of the 2 x 3 matrix (relay Kij joins row Ri to column Cj, on coil bits 0 to 5) for the
// tests of a call beside one card that misbehaves: over HTTP on one server (slots 103 and 104), over
// Tarlo at slot 3 of two hosts, so that each card answers on a connection of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "emulator/HttpEmulator.h"
#include "emulator/ScanCard.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "switch/loading/TestDefinitions.h"

namespace twocards {

class TwoMatrixCards {
public:
    // Starts the cards; tarloHosts: the two hosts' addresses over Tarlo.
    void startCards(bool tarlo, const char* const (&tarloHosts)[2]) {
        tarlo_ = tarlo;
        const std::string matrix = loadingtest::testDefinition("matrix.dcf");
        if (tarlo) {
            for (int i = 0; i < 2; ++i) {
                hosts[i] = std::make_unique<emulator::TarloEmulator>(tarloHosts[i]);
                tarloCards[i] = std::make_unique<emulator::TarloSessionCards>(*hosts[i]);
                tarloCards[i]->add({3, matrix});
                ASSERT_TRUE(hosts[i]->start());
                resource += std::string(i ? "|" : "") + "TCPIP0::" + tarloHosts[i] + "::INSTR";
            }
            return;
        }
        http = std::make_unique<emulator::HttpEmulator>();
        for (int i = 0; i < 2; ++i)
            objectCards[i] = std::make_unique<emulator::ObjectSessionCard>(
                *http, emulator::SessionCardSpec{103 + i, matrix});
        resource = "TCPIP0::" + http->host() + "::INSTR";
    }

    emulator::ScanCard& scan(int card) {
        return tarlo_ ? tarloCards[card]->scan(3) : objectCards[card]->scan();
    }
    emulator::CoilCard& coils(int card) {
        return tarlo_ ? tarloCards[card]->coils(3) : objectCards[card]->coils();
    }
    // The card's slot, and one of its channels qualified with it.
    std::string slot(int card) const { return std::to_string(tarlo_ ? 100 * card + 3 : 103 + card); }
    std::string name(int card, const std::string& channel) const { return slot(card) + "!" + channel; }

    std::unique_ptr<emulator::HttpEmulator> http;
    std::unique_ptr<emulator::ObjectSessionCard> objectCards[2];
    std::unique_ptr<emulator::TarloEmulator> hosts[2];
    std::unique_ptr<emulator::TarloSessionCards> tarloCards[2];
    std::string resource;

private:
    bool tarlo_ = false;
};

} // namespace twocards
