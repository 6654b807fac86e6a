#pragma once
// A switch driver object opened on simulated test cards, as the tests of the channel, attenuator
// and parallel I/O parts drive it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/session/SessionTestSupport.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/loading/TestDefinitions.h"

namespace partstest {

class SimulatedPartsTest : public ::testing::Test {
protected:
    SimulatedPartsTest() { loadingtest::useTestDefinitionFolder(); }
    ~SimulatedPartsTest() override {
        try {
            lib->Close();
        } catch (...) {
        }
    }
    // slots: the DriverSetup "slots" value, such as "(2=matrix)".
    void open(const std::string& slots) {
        const Outcome opened = outcomeOf(
            [&] { lib->Initialize("127.0.0.1", false, true, "Simulate=true, DriverSetup=slots=" + slots); });
        ASSERT_EQ(opened.code, 0) << opened.text;
    }
    ImpSwitch& driver() { return static_cast<ImpSwitch&>(*lib); }

    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

} // namespace partstest
