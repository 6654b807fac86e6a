#include <thread>
#include <vector>

#include "IvicFixture.h"

namespace ivic::test {
namespace {

// Sessions opened, used and closed on many threads at once: each thread joins COM by itself, the
// global interface table and the first-use tables hold, and every driver object is released.
TEST_F(IvicSession, ThreadsOpenUseAndCloseTheirOwnSessions) {
    // Objects made here are not handed to `last`, which only one thread may write.
    driverClass = std::make_unique<DriverClassRegistration>(
        [] { return static_cast<IUnknown*>(static_cast<IIviDriver*>(new FakeDriver)); });
    constexpr int kThreads = 8, kRounds = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                ViSession session = VI_NULL;
                ViInt32 mode = -1;
                char prefix[32];
                bool ok = ZeltoSwitch_InitWithOptions(kSim, VI_FALSE, VI_FALSE, "", &session) == VI_SUCCESS &&
                          ZeltoSwitch_SetAttributeViInt32(session, "", IVISWTCH_ATTR_SCAN_MODE, round) ==
                              VI_SUCCESS &&
                          ZeltoSwitch_GetAttributeViInt32(session, "", IVISWTCH_ATTR_SCAN_MODE, &mode) ==
                              VI_SUCCESS &&
                          mode == round &&
                          ZeltoSwitch_GetAttributeViString(session, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX,
                                                           sizeof prefix, prefix) == VI_SUCCESS &&
                          ZeltoSwitch_close(session) == VI_SUCCESS;
                if (!ok) ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// A session shared by two threads: the driver object is fetched anew on each call, from either.
TEST_F(IvicSession, OneSessionServesTwoThreads) {
    open();
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i)
            if (ZeltoSwitch_Connect(vi, "CH1", "R1") != VI_SUCCESS) ++failures;
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace ivic::test
