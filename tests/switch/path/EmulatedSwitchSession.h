#pragma once
// One test card on the card emulator, over the object protocol or over Tarlo, with a switch driver
// object opened on it: the fixture of the end-to-end tests of the switch parts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace pathtest {

enum class Transport { ObjectProtocol, Tarlo };

inline std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Tarlo ? "Tarlo" : "ObjectProtocol";
}

class EmulatedSwitchSession : public ::testing::TestWithParam<Transport> {
protected:
    // The card is "slot1_2" on an HTTP host of 127.0.0.1, or slot tarloSlot of tarloHost.
    void openCard(const std::string& definition, const std::string& model, const std::string& tarloHost,
                  int tarloSlot, const std::string& options = "") {
        if (GetParam() == Transport::ObjectProtocol) {
            http = std::make_unique<emulator::HttpEmulator>("127.0.0.1");
            httpCard = std::make_unique<HttpSwitchCard>(*http, "slot1_2", definition, model);
            resource = "TCPIP0::" + http->host() + "::INSTR";
        } else {
            host = std::make_unique<emulator::TarloEmulator>(tarloHost);
            files.serve(*host);
            tarloCard = std::make_unique<TarloSwitchCard>(*host, files, tarloSlot, definition, model);
            ASSERT_TRUE(host->start());
            resource = "TCPIP0::" + tarloHost + "::INSTR";
        }
        const Outcome opened = session.open(resource, options);
        ASSERT_EQ(opened.code, 0) << opened.text;
        ASSERT_EQ(session.model().modules.size(), 1u);
        ASSERT_EQ(session.model().modules[0].transport,
                  GetParam() == Transport::Tarlo ? kTransportTarlo : kTransportObjectProtocol);
        coils().clearWrites();
    }

    emulator::CoilCard& coils() { return httpCard ? httpCard->coils : tarloCard->coils; }
    std::string q(const std::string& name) { return session.qualified(name); }

    std::unique_ptr<emulator::HttpEmulator> http;
    std::unique_ptr<HttpSwitchCard> httpCard;
    std::unique_ptr<emulator::TarloEmulator> host;
    emulator::TarloFiles files;
    std::unique_ptr<TarloSwitchCard> tarloCard;
    std::string resource;
    PathSession session; // closed before the cards go
};

} // namespace pathtest
