#pragma once
// Sessions for the scan tests: a switch driver object opened on emulated scan cards of the test card
// "scan.dcf" (rows R1, R2, columns C1, C2 and the bus X; three coil words), all over the object
// protocol, all over Tarlo or some of each, and the driver's scan capability.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/ScanCard.h"
#include "switch/model/ImpSwitchState.h"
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
              const std::string& options = "", const CardDefinition& definition = {})
        : ScanCards(std::vector<Transport>(cards, transport), tarloHost, options, definition) {}
    // One card of each form given, in that order: the object-protocol cards on one server, the
    // Tarlo cards at slots 3, 4, ... of a host at `tarloHost`, one session over both.
    ScanCards(const std::vector<Transport>& forms, const std::string& tarloHost,
              const std::string& options = "", const CardDefinition& definition = {})
        : forms_(forms) {
        std::string httpResource, tarloResource;
        for (const Transport form : forms) {
            if (form == Transport::ObjectProtocol) {
                if (!http) http = std::make_unique<emulator::HttpEmulator>("127.0.0.1");
                httpCards.push_back(std::make_unique<pathtest::HttpSwitchCard>(
                    *http, "slot1_" + std::to_string(2 + httpCards.size()), definition.text, definition.model,
                    definition.coilWords));
                cardCoils_.push_back(&httpCards.back()->coils);
                scan.push_back(std::make_unique<emulator::ScanCard>(httpCards.back()->coils));
                scan.back()->serve(httpCards.back()->card);
                httpResource = "TCPIP0::" + http->host() + "::INSTR";
                continue;
            }
            if (!host) {
                host = std::make_unique<emulator::TarloEmulator>(tarloHost);
                files.serve(*host);
            }
            const int slot = static_cast<int>(3 + tarloCards.size());
            tarloCards.push_back(std::make_unique<pathtest::TarloSwitchCard>(
                *host, files, slot, definition.text, definition.model, definition.coilWords));
            cardCoils_.push_back(&tarloCards.back()->coils);
            scan.push_back(std::make_unique<emulator::ScanCard>(tarloCards.back()->coils));
            scan.back()->serve(*host, slot);
            tarloResource = "TCPIP0::" + tarloHost + "::INSTR";
        }
        if (host) {
            EXPECT_TRUE(host->start());
        }
        resource = httpResource.empty() || tarloResource.empty() ? httpResource + tarloResource
                                                                 : httpResource + "|" + tarloResource;
        opened = session.open(resource, options);
    }

    ImpSwitchScan& driverScan() { return session.driver().scan(); }
    LibSwitchScan& lib() { return *session.lib->Scan; }
    // A channel of card k, qualified with its slot.
    std::string name(std::size_t k, const std::string& channel) {
        return std::to_string(module(k).slot) + "!" + channel;
    }
    // Card k's module: the cards of one form keep their order in the module list.
    const ModuleEntry& module(std::size_t k) {
        const std::int32_t transport =
            forms_.at(k) == Transport::Tarlo ? kTransportTarlo : kTransportObjectProtocol;
        const std::size_t place =
            static_cast<std::size_t>(std::count(forms_.begin(), forms_.begin() + k, forms_[k]));
        std::size_t seen = 0;
        for (const ModuleEntry& m : session.model().modules)
            if (m.transport == transport && seen++ == place) return m;
        throw std::out_of_range("no module of card " + std::to_string(k));
    }
    emulator::CoilCard& coils(std::size_t k) { return *cardCoils_.at(k); }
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

private:
    std::vector<Transport> forms_;
    std::vector<emulator::CoilCard*> cardCoils_;
};

} // namespace scantest
