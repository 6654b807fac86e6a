#include <gtest/gtest.h>

#include "core/selftest/SelfTestTiming.h"

namespace {

using namespace std::chrono_literals;

// The deadline loses what each sleep answers: the real sleep must answer the time that passed, at
// least what it was asked for, or a busy card would be polled for ever.
TEST(SelfTestTimingTest, RealSleepAnswersAtLeastItsInterval) {
    const SelfTestTiming timing;
    EXPECT_GE(timing.sleep(2ms), SelfTestTiming::Clock::duration(2ms));
}

} // namespace
