#pragma once
// A switch driver session on several emulated object-protocol cards (slots 101, 102, ...), each
// serving the multiplexer test card, without the response cache, for the card-wide features.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session/SessionTestSupport.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpEmulator.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/loading/TestDefinitions.h"

class ObjectCardsFixture : public ::testing::Test {
protected:
    void open(std::size_t cards) {
        for (std::size_t i = 1; i <= cards; ++i) {
            auto& card = server.addCard("slot1_" + std::to_string(i));
            loadingtest::serveTestDefinition(card);
            emulator::CoilCard(1).serve(card);
        }
        const Outcome opened =
            outcomeOf([&] { driver.Initialize(server.host(), false, false, "Cache=false"); });
        ASSERT_EQ(opened.code, 0) << opened.text;
        server.clearLog();
    }
    emulator::HttpCard& card(std::size_t i) { return server.card("slot1_" + std::to_string(i + 1)); }
    // Sets the key on card i to values[i].
    void setOnCards(const std::string& key, const std::vector<jboe::Object>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            card(i).setValue(key, values[i]);
    }
    // The bodies of the writes to the key, one per card that was written.
    std::vector<jboe::Object> writesTo(const std::string& key) {
        std::vector<jboe::Object> bodies;
        for (const auto& r : server.requests())
            if (r.method == "PUT" && r.target.size() >= key.size() &&
                r.target.compare(r.target.size() - key.size(), key.size(), key) == 0)
                bodies.push_back(r.body.value_or(jboe::Object()));
        return bodies;
    }

    emulator::HttpEmulator server;
    ImpSwitch driver;
};
