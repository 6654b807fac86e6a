// A scan on a card reached over DDS, which takes its list as an object-protocol card does: no pass
// count reaches it, and its form does not say whether it runs a list again, so the start judges a
// continuous list as if it did; a list of one pass it plays once.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/session/SessionTestSupport.h"
#include "dds/DdsNodeProcess.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/parts/LibSwitchScan.h"

namespace {

constexpr std::int32_t kSoftwareTrigger = 3;
constexpr std::int32_t kBreakAfterMake = 1;

std::string ddsOptions() {
    return "Cache=false, DriverSetup=DDSControl=true,DDSNetworkInterface=" + ddstest::kLoopback +
           ",DDSDomainId=" + std::to_string(ddstest::testDomain());
}

// "coils slot1_2 W0 W1" as the node answers it.
std::vector<std::uint32_t> wordsOf(const std::string& answer) {
    std::istringstream in(answer);
    std::string skip;
    in >> skip >> skip;
    std::vector<std::uint32_t> words;
    for (std::uint32_t w = 0; in >> w;)
        words.push_back(w);
    return words;
}

// The card of sourcebus.dcf (a meter on R1 and a supply on R2, each reaching C1 and C2 over the bus
// X; word 0 holds R1-X, X-C1 and R1-C3, word 1 R2-X, X-C2 and R2-C3). A card that went on with
// entry 1 of this list would write word 0 with R1-X and X-C1 closed while word 1 still holds R2-X
// and X-C2: with Continuous on the start refuses it. Run once, the list keeps the two apart, and
// the start takes it.
TEST(ScanDdsEmulatorTest, ACardOverDdsIsJudgedAsIfItRanAContinuousListAgain) {
    ddstest::ShortWaits waits;
    const std::string node = "127.0.77.40";
    auto card = ddstest::startNode(node, {"slot1_2=sourcebus.dcf:SRC-BUS::2"});
    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
    ASSERT_EQ(
        outcomeOf([&] { lib->Initialize("TCPIP0::" + node + "::INSTR", false, false, ddsOptions()); }).code,
        0);
    LibSwitchScan& scan = *lib->Scan;
    ASSERT_EQ(scan.put_Continuous(true), 0);
    ASSERT_EQ(scan.put_Input(kSoftwareTrigger), 0);
    ASSERT_EQ(scan.ConfigureList("R1->C1;R1->C3;R2->C2", kBreakAfterMake), 0);
    const Outcome refused = outcomeOf([&] { scan.Initiate(); });
    EXPECT_EQ(refused.code, errorCode(0x8004200B));
    EXPECT_EQ(refused.text,
              "A connection between two different sources is not allowed. (Scan list entry: 1)");
    ASSERT_EQ(scan.put_Continuous(false), 0);
    const Outcome started = outcomeOf([&] { scan.Initiate(); });
    ASSERT_EQ(started.code, 0) << started.text;
    const std::vector<std::vector<std::uint32_t>> held{{3, 0}, {4, 0}, {0, 3}};
    for (std::size_t trigger = 0; trigger < held.size(); ++trigger) {
        ASSERT_EQ(scan.SendSoftwareTrigger(), 0);
        EXPECT_EQ(wordsOf(card->command("coils slot1_2", "coils")), held[trigger])
            << "trigger " << trigger + 1;
    }
    bool scanning = true;
    EXPECT_EQ(scan.get_IsScanning(scanning), 0);
    EXPECT_FALSE(scanning) << "the card ran the list once";
    EXPECT_EQ(outcomeOf([&] { lib->Close(); }).code, 0);
}

} // namespace
