// A wait on a card with no limit (ZeltoSwitch_WaitForScanComplete with -1 on a Tarlo card that is
// still scanning) ends only when its thread is cancelled. The cancelled thread unwinds out of the
// driver, giving back the session and the driver's locks; the session goes on: the scan can be
// aborted, the card answers the next request as its own, and the session closes. Run in a child
// process, since a cancellation that the driver swallows aborts the process.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/IdentityCard.h"
#include "emulator/ScanCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace {

using namespace std::chrono_literals;

struct Failures {
    int count = 0;
    void check(bool ok, const char* what, ViSession vi = VI_NULL) {
        if (ok) return;
        ++count;
        ViStatus code = 0;
        char text[512] = "";
        ZeltoSwitch_GetError(vi, &code, sizeof text, text);
        std::fprintf(stderr, "failed: %s (last error 0x%08X %s)\n", what, static_cast<unsigned>(code), text);
    }
};

void* waitWithoutLimit(void* arg) {
    ZeltoSwitch_WaitForScanComplete(*static_cast<ViSession*>(arg), -1);
    return nullptr;
}

int cancelAWaitOnATarloCard() {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    emulator::TarloEmulator host("127.0.61.1");
    emulator::TarloFiles files;
    files.serve(host);
    const std::string definition = pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/scan.dcf");
    pathtest::TarloSwitchCard card(host, files, 3, definition, "SCN-2X2", 3);
    emulator::ScanCard scan(card.coils);
    scan.serve(host, 3);
    emulator::answerFirmwareRevision(host, 0, "1.0");
    emulator::answerModuleIdentity(host, 3, 0, "SN3", std::string("SCN-2X2"));
    if (!host.start()) return 2;

    Failures f;
    ViSession vi = VI_NULL;
    f.check(ZeltoSwitch_InitWithOptions(const_cast<ViRsrc>("TCPIP0::127.0.61.1::INSTR"), VI_FALSE, VI_FALSE,
                                        "", &vi) == VI_SUCCESS,
            "open");
    f.check(ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_TRIGGER_INPUT,
                                            IVISWTCH_VAL_SOFTWARE_TRIG) == VI_SUCCESS,
            "software trigger");
    f.check(ZeltoSwitch_ConfigureScanList(vi, "3!R1->3!C1;3!R2->3!C2", IVISWTCH_VAL_BREAK_BEFORE_MAKE) ==
                VI_SUCCESS,
            "scan list");
    f.check(ZeltoSwitch_InitiateScan(vi) == VI_SUCCESS, "initiate");
    f.check(scan.scanning(), "the card scans, waiting for its trigger");

    pthread_t waiter{};
    pthread_create(&waiter, nullptr, waitWithoutLimit, &vi);
    std::this_thread::sleep_for(300ms); // the wait is on the card by now
    pthread_cancel(waiter);
    void* result = nullptr;
    pthread_join(waiter, &result);
    f.check(result == PTHREAD_CANCELED, "the waiting thread was cancelled");

    ViBoolean scanning = VI_FALSE;
    f.check(ZeltoSwitch_IsScanning(vi, &scanning) == VI_SUCCESS && scanning == VI_TRUE, "still scanning");
    f.check(ZeltoSwitch_AbortScan(vi) == VI_SUCCESS, "the abort is answered as the abort");
    f.check(!scan.scanning(), "the card stopped");
    f.check(ZeltoSwitch_close(vi) == VI_SUCCESS, "close");
    return f.count == 0 ? 0 : 2;
}

TEST(ScanWaitCancelEmulatorTest, ACancelledWaitEndsItsThreadAndTheSessionGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    // The C library acts on this cancellation in its signal handler, inside poll(), and unwinds
    // from there past frames of ours whose stack the address sanitizer keeps poisoned; its own
    // check then fails as the first handler on the way runs (the waits on the session lock, which
    // sleep in the C library alone, run under it in the other cancellation tests).
    GTEST_SKIP() << "the address sanitizer cannot follow a cancellation acted on inside poll()";
#endif
    EXPECT_EXIT(std::exit(cancelAWaitOnATarloCard()), ::testing::ExitedWithCode(0), "");
}

} // namespace
