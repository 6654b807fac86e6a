#pragma once
// A client and an emulator with two cards on loopback, started and stopped with each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "emulator/HttpEmulator.h"
#include "link/http/Client.h"

class ClientEmulatorFixture : public ::testing::Test {
protected:
    ClientEmulatorFixture() {
        server.addCard("slot1_2");
        server.addCard("slot1_3");
    }

    std::string path(const std::string& card, const std::string& objectPath) const {
        return server.cardPath(card) + objectPath;
    }
    static std::string target(const std::string& card, const std::string& objectPath) {
        return "/card/" + card + "/" + objectPath;
    }
    // Requests the server saw for one target.
    long seen(const std::string& targetPath, const std::string& method = "GET") const {
        const auto log = server.requests();
        return std::count_if(log.begin(), log.end(), [&](const emulator::HttpLoggedRequest& r) {
            return r.target == targetPath && r.method == method;
        });
    }

    emulator::HttpEmulator server;
    jboe::Client client;
};
