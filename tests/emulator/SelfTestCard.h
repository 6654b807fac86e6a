#pragma once
// A scripted self-test on emulated cards. An object-protocol card starts at a write of
// "common/self_test/init", reports "in_progress" true for a number of reads, then its status,
// message and report; a Tarlo card answers the start command 0x7FFF0010 and the report command
// 0x10030 at its slot.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"

namespace emulator {

struct ObjectSelfTest {
    bool unsupported = false;               // "init" answers 404: the firmware has no self-test
    int busyReads = 0;                      // reads of "in_progress" that answer true after "init"
    bool neverFinishes = false;             // "in_progress" stays true
    std::optional<jboe::Object> inProgress; // answered instead of the flag, e.g. an integer
    jboe::Object status = 0;
    jboe::Object message = "";
    jboe::Object report = "";
};

// What the card saw; readable from the test's thread.
struct SelfTestCounts {
    std::atomic<int> starts{0};
    std::atomic<int> polls{0};
};

std::shared_ptr<SelfTestCounts> scriptSelfTest(HttpCard& card, const ObjectSelfTest& script);

struct TarloSelfTest {
    std::int32_t startStatus = 0;
    std::int32_t testResult = 0;
    std::optional<std::string> failureText; // absent: an empty array
    std::int32_t reportStatus = 0;
    std::string report;
};

void scriptSelfTest(TarloEmulator& host, int slot, const TarloSelfTest& script);

} // namespace emulator
