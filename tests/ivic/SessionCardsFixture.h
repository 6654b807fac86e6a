#pragma once
// A session of the C functions on one card the card-emulator program would serve, made from a test
// module definition: an object-protocol card at slot 101, or a Tarlo card at slot 3 of a host at the
// form's address.
#include <cstdint>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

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
    const char* address; // of the Tarlo host
};

inline void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

class SessionCardsFixture : public ::testing::TestWithParam<Form> {
protected:
    ~SessionCardsFixture() override { close(); }

    // Serves a new card made from the test definition (the old one goes first) and opens a
    // session on it without reset.
    void serve(const std::string& definition, std::optional<std::string> selfTestFailure = std::nullopt) {
        close();
        card.reset();
        card = std::make_unique<testsupport::FormCard>(GetParam().tarlo, GetParam().address,
                                                       loadingtest::testDefinition(definition),
                                                       std::move(selfTestFailure));
        ASSERT_TRUE(card->started());
        host = card->host();
        http = card->http();
        resource = card->resource();
        open();
    }
    void open() {
        ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, "", &vi), VI_SUCCESS)
            << resource << ": " << lastError(VI_NULL);
    }
    void close() {
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
        vi = VI_NULL;
    }

    std::string name(const std::string& channel) const {
        return (GetParam().tarlo ? "3!" : "101!") + channel;
    }
    emulator::ScanCard& scan() { return card->scan(); }
    emulator::CoilCard& coils() { return card->coils(); }
    // On the 2 x 3 matrix: the relays the card holds closed, K11 to K23 as bits 0 to 5.
    std::uint32_t closed() { return coils().words().at(0) & 0x3F; }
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
    ViSession vi = VI_NULL;
};

} // namespace sessioncards
