#pragma once
// The self-test of the object-protocol cards, step by step: the driver starts it and reads it, the
// cards run it. Tarlo cards take no part; a session without object-protocol cards does not offer it.
// Per-card texts come back as one JSON object keyed by slot number.
#include <cstdint>
#include <string>

#include "core/capabilities/PropertyBinding.h"
#include "switch/parts/LibSwitchSelfTest.h"

class ImpZeltoInherent;

// The self-test states the cards report and GetStatus combines.
enum ZeltoSwitchSelfTestStatusEnum : std::int32_t {
    ZeltoSwitchSelfTestStatusSuccess = 0,
    ZeltoSwitchSelfTestStatusFailed = 1,
    ZeltoSwitchSelfTestStatusRunning = 2,
    ZeltoSwitchSelfTestStatusNotStarted = 3,
    ZeltoSwitchSelfTestStatusWarning = 4,
    ZeltoSwitchSelfTestStatusError = 5,
};

class ImpSwitchSelfTest : public LibSwitchSelfTest {
public:
    explicit ImpSwitchSelfTest(ImpZeltoInherent* core);

    std::int32_t Initiate() override;
    // Running if any card runs, else failed if any failed, else warning if any warned, else success
    // when all succeeded, else not started. The status is written even when the message fails.
    std::int32_t GetStatus(std::int32_t* status, std::string* message) override;
    std::int32_t get_Report(std::string* report) override;
    // True while a card reports a running test. No frame: false when no card offers the test.
    virtual bool IsRunning();

    // PropertyBinding passes outputs by reference; the interface takes a pointer.
    std::int32_t reportOf(std::string& report) { return get_Report(&report); }

    PropertyBinding<ImpSwitchSelfTest, std::string> Report;
    // "common/self_test/" of every object-protocol card, set at start-up.
    std::int32_t selfTestGroup = -1;
    ImpZeltoInherent* core;
};
