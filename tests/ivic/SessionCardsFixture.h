#pragma once
// A session of the C functions on one card the card-emulator program would serve, made from a test
// module definition: an object-protocol card at slot 101, or a Tarlo card at slot 3 of a host at the
// form's address; or, for the forms that say so, a simulated session on that definition at slot 3.
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "support/FormCard.h"
#include "switch/loading/TestDefinitions.h"

namespace sessioncards {

inline std::string lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    return text;
}

struct Form {
    const char* name;
    bool tarlo;
    const char* address;    // of the Tarlo host
    bool simulated = false; // no card: a simulated session
};

inline void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

class SessionCardsFixture : public ::testing::TestWithParam<Form> {
protected:
    ~SessionCardsFixture() override { close(); }

    // Serves a new card made from the test definition (the old one goes first) and opens a
    // session on it.
    void serve(const std::string& definition, std::optional<std::string> selfTestFailure = std::nullopt) {
        close();
        card.reset();
        host = nullptr;
        http = nullptr;
        options.clear();
        if (GetParam().simulated) {
            setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
            resource = "TCPIP0::127.0.0.1::INSTR";
            options =
                "Simulate=true, DriverSetup=Slots=(3=" + definition.substr(0, definition.rfind('.')) + ")";
        } else {
            card = std::make_unique<testsupport::FormCard>(GetParam().tarlo, GetParam().address,
                                                           loadingtest::testDefinition(definition),
                                                           std::move(selfTestFailure));
            ASSERT_TRUE(card->started());
            host = card->host();
            http = card->http();
            resource = card->resource();
        }
        open();
    }
    // Without reset on cards; a simulated session, which would know no coil without one, with it.
    void open() {
        const ViBoolean reset = GetParam().simulated ? VI_TRUE : VI_FALSE;
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, reset, options.c_str(), &vi),
                  VI_SUCCESS)
            << resource << ": " << lastError(VI_NULL);
    }
    void close() {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
        vi = VI_NULL;
    }

    std::string name(const std::string& channel) const {
        return (GetParam().tarlo || GetParam().simulated ? "3!" : "101!") + channel;
    }
    emulator::ScanCard& scan() { return card->scan(); }
    emulator::CoilCard& coils() { return card->coils(); }
    // On the 2 x 3 matrix: the relays the card holds closed, K11 to K23 as bits 0 to 5; a simulated
    // session, which has no card, reads them as it commands them.
    std::uint32_t closed() {
        if (!GetParam().simulated) return coils().words().at(0) & 0x3F;
        return commandedClosed({"K11", "K12", "K13", "K21", "K22", "K23"});
    }
    // Of the relays named (at most 32), those the session reads commanded closed, the first as bit 0.
    std::uint32_t commandedClosed(const std::vector<const char*>& relays) {
        std::string list;
        for (const char* relay : relays)
            list += (list.empty() ? "" : ",") + name(relay);
        std::vector<ViInt32> states(relays.size(), 0);
        ViInt32 count = 0;
        EXPECT_EQ(ZeltoSwitch_GetRelayStates(vi, 0, list.c_str(), static_cast<ViInt32>(states.size()),
                                             states.data(), &count),
                  VI_SUCCESS)
            << lastError(vi);
        std::uint32_t bits = 0;
        for (ViInt32 i = 0; i < count && i < static_cast<ViInt32>(states.size()); ++i)
            if (states[static_cast<std::size_t>(i)] == ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED)
                bits |= 1u << i;
        return bits;
    }
    bool scanning() {
        ViBoolean on = VI_FALSE;
        EXPECT_EQ(ZeltoSwitch_IsScanning(vi, &on), VI_SUCCESS) << lastError(vi);
        return on == VI_TRUE;
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::unique_ptr<testsupport::FormCard> card;
    emulator::HttpEmulator* http = nullptr;  // the card's server, in the object-protocol form
    emulator::TarloEmulator* host = nullptr; // the card's host, in the Tarlo form
    std::string resource;
    std::string options; // of the open
    ViSession vi = VI_NULL;
};

} // namespace sessioncards
