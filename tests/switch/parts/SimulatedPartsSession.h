#pragma once
// A switch driver object opened on simulated test cards, as the tests of the channel, attenuator
// and parallel I/O parts drive it.
#include <gtest/gtest.h>

#include <string>

#include "switch/path/PathSessionSupport.h"

namespace partstest {

class SimulatedPartsTest : public ::testing::Test {
protected:
    // slots: the DriverSetup "slots" value, such as "(2=matrix)".
    void open(const std::string& slots) {
        const Outcome opened = session.open("127.0.0.1", "Simulate=true, DriverSetup=slots=" + slots);
        ASSERT_EQ(opened.code, 0) << opened.text;
    }
    ImpSwitch& driver() { return session.driver(); }

    pathtest::PathSession session;
};

} // namespace partstest
