// The slices a Tarlo card is asked to wait in by ZeltoSwitch_WaitForScanComplete: at most a
// minute each, carved from the caller's maximum time, whether or not the calling thread can be
// cancelled. The card answers every wait at once as if its slice had run out with no time left, so
// the driver spends its whole budget without the test spending any time.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/IdentityCard.h"
#include "emulator/ScanCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "emulator/TarloPayload.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace {

constexpr int kSlot = 3;
constexpr ViStatus kMaxTimeExceeded = static_cast<ViStatus>(0xBFFA2016);

struct SliceCase {
    const char* name;
    const char* address;
    int cancelState; // the calling thread's, PTHREAD_CANCEL_ENABLE being every thread's default
};

std::int32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]});
}

class ScanWaitSlicesEmulatorTest : public ::testing::TestWithParam<SliceCase> {};

TEST_P(ScanWaitSlicesEmulatorTest, EachSliceIsAtMostAMinuteOfTheMaximumTime) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    emulator::TarloEmulator host(GetParam().address);
    emulator::TarloFiles files;
    files.serve(host);
    const std::string definition = pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/scan.dcf");
    pathtest::TarloSwitchCard card(host, files, kSlot, definition, "SCN-2X2", 3);
    emulator::ScanCard scan(card.coils);
    scan.serve(host, kSlot);
    emulator::answerFirmwareRevision(host, 0, "1.0");
    emulator::answerModuleIdentity(host, kSlot, 0, "SN3", std::string("SCN-2X2"));
    ASSERT_TRUE(host.start());

    ViSession vi = VI_NULL;
    const std::string resource = std::string("TCPIP0::") + GetParam().address + "::INSTR";
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>(resource.c_str()), VI_FALSE, VI_FALSE, "", &vi),
              VI_SUCCESS);
    ASSERT_EQ(
        ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_TRIGGER_INPUT, IVISWTCH_VAL_SOFTWARE_TRIG),
        VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_ConfigureScanList(vi, "3!R1->3!C1;3!R2->3!C2", IVISWTCH_VAL_BREAK_BEFORE_MAKE),
              VI_SUCCESS);
    ASSERT_EQ(ZeltoSwitch_InitiateScan(vi), VI_SUCCESS);
    host.setHook(kSlot, emulator::scan_command::kWait, [](const emulator::TarloRequest&) {
        return emulator::TarloReply{
            emulator::TarloPayload().i32(emulator::scan_command::kSliceSpent).i32(0).i32(0), true, false};
    });
    host.clearLog();

    ViStatus status = VI_SUCCESS;
    std::thread caller([&] {
        pthread_setcancelstate(GetParam().cancelState, nullptr);
        status = ZeltoSwitch_WaitForScanComplete(vi, 150000);
    });
    caller.join();
    EXPECT_EQ(status, kMaxTimeExceeded) << "the budget was spent";

    std::vector<std::pair<std::int32_t, std::int32_t>> slices;
    for (const emulator::TarloRequest& r : host.log())
        if (r.code == emulator::scan_command::kWait && r.payload.size() == 8)
            slices.emplace_back(bigEndian32(r.payload, 0), bigEndian32(r.payload, 4));
    using Slice = std::pair<std::int32_t, std::int32_t>; // seconds, nanoseconds
    EXPECT_EQ(slices, (std::vector<Slice>{{60, 0}, {60, 0}, {30, 0}}));
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ScanWaitSlicesEmulatorTest,
    ::testing::Values(SliceCase{"ThreadThatCanBeCancelled", "127.0.61.3", PTHREAD_CANCEL_ENABLE},
                      SliceCase{"ThreadThatCannotBeCancelled", "127.0.61.4", PTHREAD_CANCEL_DISABLE}),
    [](const ::testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

} // namespace
