// Under the address sanitizer, the driver's calls leave their callers' stack checks in place: an
// overflow of a stack buffer in the caller's frame after a C-face call (one that ran at once, one
// that slept for its session) is still reported. Clearing the stack for an unwinding that does not
// come would blind the sanitizer to every frame above the call until those frames return.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"

#if defined(__SANITIZE_ADDRESS__)

namespace {

constexpr const char* kOverflow = "stack-buffer-overflow";

// Writes one byte past a buffer of this frame: the report names the overflow.
[[gnu::noinline]] void overflowAfter(void (*call)()) {
    char buffer[16] = {};
    volatile int past = sizeof buffer;
    char* volatile write = buffer; // through a pointer, so that the address checker is the one to see it
    call();
    write[past] = 1;
    volatile char keep = buffer[0];
    (void)keep;
}

void aCallOnNoSession() {
    ViBoolean flag = VI_FALSE;
    ZeltoSwitch_IsDebounced(VI_NULL, &flag);
}

// A call that finds its session held by another thread and sleeps in its queue until it is free.
void aCallThatSleptForItsSession() {
    static framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
    char resource[] = "sim";
    ViSession vi = VI_NULL;
    if (ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE, "Simulate=true, DriverSetup=Slots=(1=mux)",
                                    &vi) != VI_SUCCESS)
        std::abort();
    std::atomic<bool> held{false};
    std::thread holder([&] {
        ViBoolean had = VI_FALSE;
        ZeltoSwitch_LockSession(vi, &had);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ZeltoSwitch_UnlockSession(vi, &had);
    });
    while (!held)
        std::this_thread::yield();
    ViBoolean flag = VI_FALSE;
    ZeltoSwitch_IsDebounced(vi, &flag);
    holder.join();
}

TEST(CallerStackCheckTest, AnOverflowInTheCallersFrameAfterACallIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(overflowAfter(aCallOnNoSession), kOverflow);
    EXPECT_DEATH(overflowAfter(aCallThatSleptForItsSession), kOverflow);
}

} // namespace

#endif
