#pragma once
// A session core opened on emulated cards, for the tests of what the core asks of the cards.
// Object-protocol cards live on an HTTP emulator, Tarlo cards on a Tarlo emulator at its own
// loopback address (where port 80 refuses HTTP, so the connect sequence falls back to Tarlo).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/session/SessionTestSupport.h"
#include "core/session/TestProduct.h"
#include "emulator/HttpEmulator.h"
#include "emulator/TarloEmulator.h"
#include "link/device/ClientManager.h"

class CardSession : public ::testing::Test {
protected:
    ~CardSession() override {
        if (session.isConnected()) session.Close();
        std::remove(selfTestLogPath.c_str());
        std::remove(callLogPath.c_str());
    }

    // Tarlo cards answering identify with the switch class at the slots.
    emulator::TarloEmulator& startTarlo(const std::string& address, const std::vector<int>& slots) {
        tarlo = std::make_unique<emulator::TarloEmulator>(address);
        EXPECT_TRUE(tarlo->start()) << address;
        for (int slot : slots)
            tarlo->setIdentify(slot, 0, 1);
        return *tarlo;
    }

    void open(const std::string& resourceName, const std::string& options = {}) {
        const Outcome outcome = outcomeOf([&] { session.Initialize(resourceName, false, false, options); });
        ASSERT_EQ(outcome.code, 0) << outcome.text;
    }
    std::string objectResource() const { return "TCPIP0::" + http.host() + "::INSTR"; }
    // The call log is named first: the separator pass would otherwise find "logfile" inside
    // "selftestlogfile".
    std::string selfTestLogSetup() const {
        return "logfile=" + callLogPath + ",selftestlogfile=" + selfTestLogPath;
    }
    std::string withSelfTestLog() const { return "DriverSetup=" + selfTestLogSetup(); }

    ClientManager& link() { return *session.clientManager; }

    static std::string lowerTestName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

    emulator::HttpEmulator http{"127.0.18.1"};
    std::unique_ptr<emulator::TarloEmulator> tarlo;
    // Lower-case and blank-free: the option string is read after it lost both.
    std::string selfTestLogPath = ::testing::TempDir() + "selftest_" + lowerTestName() + ".txt";
    std::string callLogPath = ::testing::TempDir() + "selftestcalls_" + lowerTestName() + ".txt";
    TestProduct session;
};
