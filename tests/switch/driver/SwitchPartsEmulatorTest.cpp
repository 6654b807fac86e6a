/*
 * Exercises the scan, parallel port, relay verification and log file parts of the switch driver
 * against three emulated HTTP cards. The cards are filled with a definition before the driver
 * opens, because opening reads from them; the tests then change card values or driver state and
 * compare what the driver reports, sends or refuses. The started flag of the scan links several of
 * these parts: it decides whether the cards are polled at all, and a running scan blocks calls
 * that would change the switch.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/frame/CardFailure.h"
#include "core/session/HttpScripts.h"
#include "core/session/SessionTestSupport.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpEmulator.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/RelayController.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/parts/ImpSwitchParallelIOs.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/path/PathSessionSupport.h"

namespace {

class SwitchPartsEmulatorTest : public ::testing::Test {
protected:
    SwitchPartsEmulatorTest() {
        // The driver numbers these cards 101, 102 and 103: the mainframe number times 100 plus the
        // slot, so slot1_3 becomes 103.
        for (const char* name : {"slot1_1", "slot1_2", "slot1_3"}) {
            auto& card = server.addCard(name);
            loadingtest::serveTestDefinition(card);
            emulator::CoilCard(0).serve(card); // answers the coil read-back at start-up
        }
    }
    // Opening happens here and not in the constructor because a fatal assertion needs a function
    // returning void.
    void SetUp() override {
        ASSERT_EQ(outcomeOf([&] { driver.Initialize(server.host(), false, false, "Cache=false"); }).code, 0);
    }
    std::size_t requestsTo(const std::string& suffix) {
        std::size_t n = 0;
        for (const auto& request : server.requests())
            n += request.target.size() >= suffix.size() &&
                 request.target.compare(request.target.size() - suffix.size(), suffix.size(), suffix) == 0;
        return n;
    }

    emulator::HttpEmulator server;
    ImpSwitch driver;
};

TEST_F(SwitchPartsEmulatorTest, ScanningIsAskedOnlyWhileAScanWasStarted) {
    ImpSwitchScan& scan = driver.scan();
    // The open without reset asked each card once whether an earlier program left it scanning.
    EXPECT_EQ(requestsTo("scan/scanning"), 3u);
    // The started flag is still false, so the answer is 0 without any request, which the unchanged
    // count of 3 confirms.
    EXPECT_EQ(scan.QueryIsScanning(), 0);
    EXPECT_EQ(requestsTo("scan/scanning"), 3u);

    for (const char* card : {"slot1_1", "slot1_2", "slot1_3"})
        server.card(card).setValue("switch/scan/scanning", jboe::Object(std::string(card) == "slot1_3"));
    scan.initiated = true;
    // The result is a bit mask with one bit per card in module order; only the third card scans,
    // so only bit 2 is set.
    EXPECT_EQ(scan.QueryIsScanning(), 0b100);
    EXPECT_TRUE(scan.initiated);

    server.card("slot1_3").setValue("switch/scan/scanning", jboe::Object(false));
    // Once no card reports scanning, the query itself clears the started flag, and later queries
    // need no requests.
    EXPECT_EQ(scan.QueryIsScanning(), 0);
    EXPECT_FALSE(scan.initiated) << "the scan has ended";

    scan.initiated = true;
    server.card("slot1_1").setValue("switch/scan/scanning", jboe::Object(1));
    std::int32_t rows = 0;
    // Planted so that the getter has a known value to return while the scan counts as started.
    driver.scan().numberOfRows = 4;
    EXPECT_EQ(scan.get_NumberOfRows(rows), 0) << "NumberOfRows has no scanning guard";
    EXPECT_EQ(rows, 4);
    // The card's value is no boolean: its failure leaves as that card's, for the caller's frame to map.
    try {
        scan.QueryIsScanning();
        ADD_FAILURE() << "the poll raised nothing";
    } catch (const CardFailure& failure) {
        // The failure carries the slot of the first card and keeps the original exception, which
        // is rethrown here to check its type.
        EXPECT_EQ(failure.slot, 101);
        EXPECT_THROW(std::rethrow_exception(failure.failure), jboe::BadConversion);
    }
}

TEST_F(SwitchPartsEmulatorTest, SwitchingVerificationOffDisablesTheErrorPort) {
    ImpSwitchState& model = *driver.switchState;
    // Module index 1 is card 102, hence the qualified name "102!p0"; the final 2 is the port
    // number that appears in the card's parallel_io paths.
    model.parallelIOs.push_back(ParallelIOEntry{"p0", kParallelIOKindHard, 1, {}, 2});
    // The port was added to the model after the driver had opened, so its object has to be created
    // by hand.
    driver.parallelIOCollection->items.append(
        std::make_unique<ImpSwitchParallelIO>(&driver, model.parallelIOs[0]));
    ImpSwitchParallelIO& port = *driver.parallelIOCollection->items.at(0);
    EXPECT_EQ(port.name, "102!p0");
    // Verification starts switched on, with error pattern 0x5 and mask 0x3 on the port at index 0.
    model.verifyOutput = VerifyOutputSelector{1, 0, 0x5, 0x0, 0x3};

    port.WriteMaskedOutput(0x1, 0xF);
    EXPECT_EQ(server.card("slot1_2").value("switch/parallel_io/2/output"), jboe::Object(0x1));
    EXPECT_EQ(server.card("slot1_2").value("switch/parallel_io/2/output_mask"), jboe::Object(0xF));

    ImpSwitchInstrumentSpecific& specific = driver.instrumentSpecific();
    EXPECT_EQ(specific.put_VerifyRelayState(true), 0);
    EXPECT_EQ(model.verifyOutput.state, 1) << "switching on touches no port";
    EXPECT_EQ(specific.put_VerifyRelayState(false), 0);
    // Switching off takes the masked bits out of the enabled outputs: 0xF without 0x3 leaves 0xC.
    EXPECT_EQ(server.card("slot1_2").value("switch/parallel_io/2/output_mask"), jboe::Object(0xC));
    EXPECT_EQ(port.outputEnableMask, 0xC);
    EXPECT_EQ(model.verifyOutput.state, 0);
    bool verify = true;
    specific.VerifyRelayState.get(verify);
    EXPECT_FALSE(verify);

    driver.parallelIOCollection->SetVerifyErrorOutput();
    // Only the masked bits take the error pattern: 0x5 & 0x3 gives 0x1, and the earlier data 0x1
    // has no bits outside the mask, so the result is 0x1. The mask bits are enabled again, turning
    // 0xC back into 0xF.
    EXPECT_EQ(port.data, (0x5 & 0x3) | (0x1 & ~0x3));
    EXPECT_EQ(port.outputEnableMask, 0xF);
}

TEST_F(SwitchPartsEmulatorTest, UserLogFileStartsWithItsOwnCall) {
    const std::string path = ::testing::TempDir() + "switchparts_userlog.txt";
    ImpSwitchInstrumentSpecific& specific = driver.instrumentSpecific();
    ASSERT_EQ(specific.OpenLogFile(path, "w"), 0);
    bool val = false;
    specific.get_VerifyRelayState(val);
    EXPECT_EQ(specific.CloseLogFile(), 0);
    const auto lines = linesOf(path);
    std::remove(path.c_str());
    // One line each for the open, the property read and the close, so both the opening and the
    // closing call are logged in the file they concern.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(
        lines[0].find("ImpSwitchInstrumentSpecific::OpenLogFile    fileName = " + path + ", accessMode = w"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[2].find("ImpSwitchInstrumentSpecific::CloseLogFile"), std::string::npos);
    // An access mode of "x" is refused with an error.
    EXPECT_EQ(outcomeOf([&] { specific.OpenLogFile(path, "x"); }).code, errorCode(0x80044053));
    std::remove(path.c_str());
}

TEST_F(SwitchPartsEmulatorTest, RunningScanRefusesOnlyWhatChangesTheSwitch) {
    for (const char* card : {"slot1_1", "slot1_2", "slot1_3"})
        server.card(card).setValue("switch/scan/scanning", jboe::Object(true));
    // The card values alone are not enough: without this flag the driver would not ask the cards
    // and nothing would be refused.
    driver.scan().initiated = true;
    LibSwitchInstrumentSpecific& specific = *driver.InstrumentSpecific;
    const Outcome verify = outcomeOf([&] { specific.put_VerifyRelayState(true); });
    EXPECT_EQ(verify.code, errorCode(0x80042006));
    EXPECT_EQ(verify.text, "The switch module is currently scanning through the scan list.");
    // The refusal has to come before the setting is stored, not after.
    EXPECT_FALSE(driver.relayController->VerifyRelayState);
    EXPECT_EQ(outcomeOf([&] { specific.AddPathLevelExcludeList("101!CH1", "L"); }).code,
              errorCode(0x80042006));
    EXPECT_EQ(outcomeOf([&] { specific.RemovePathLevelExcludeList("L"); }).code, errorCode(0x80042006));
    EXPECT_EQ(outcomeOf([&] { specific.ExternalConnection("101!CH1", "101!CH2"); }).code,
              errorCode(0x80042006));

    bool val = true;
    EXPECT_EQ(specific.get_VerifyRelayState(val), 0);
    EXPECT_FALSE(val);

    // A soft port: the scan is refused before the port's kind.
    ImpSwitchParallelIO& port =
        pathtest::addPort(driver, ParallelIOEntry{"s", kParallelIOKindSoft, 0, {5}, -1});
    std::int32_t mask = 0;
    // Reading the mask of this port fails with 0x80047012 because of its kind. The writes report
    // the scanning error instead, which shows that the scan check runs first.
    EXPECT_EQ(outcomeOf([&] { port.put_OutputEnableMask(1); }).code, errorCode(0x80042006));
    EXPECT_EQ(outcomeOf([&] { port.put_Data(1); }).code, errorCode(0x80042006));
    EXPECT_EQ(outcomeOf([&] { port.get_OutputEnableMask(mask); }).code, errorCode(0x80047012))
        << "reads need no guard";
    std::string relays;
    EXPECT_EQ(specific.get_ListOfRelays(relays), 0);
    // Searching backwards from position 0 can only match at the start, so this tests that the list
    // begins with that relay.
    EXPECT_EQ(relays.rfind("103!K1,", 0), 0u) << relays;
}

} // namespace
