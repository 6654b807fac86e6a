// Whole sessions over DDS: Initialize with DDS control on against emulated nodes (each its own
// process), module definitions read over the link, relays moved, Close and a second Initialize.
#include <gtest/gtest.h>

#include "core/session/SessionTestSupport.h"
#include "dds/DDSClientManager.h"
#include "dds/DdsNodeProcess.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/model/ImpSwitchState.h"

namespace {

const std::string kNodeA = "127.0.77.30";
const std::string kNodeB = "127.0.77.31";

std::string ddsOptions() {
    return "Cache=false, DriverSetup=DDSControl=true,DDSNetworkInterface=" + ddstest::kLoopback +
           ",DDSDomainId=" + std::to_string(ddstest::testDomain());
}

std::string resourceOf(const std::string& node, const std::string& slots = {}) {
    return "TCPIP0::" + node + (slots.empty() ? "" : "::" + slots) + "::INSTR";
}

class SwitchDriverDdsEmulatorTest : public ::testing::Test {
protected:
    Outcome open(const std::string& resource) {
        return outcomeOf([&] { lib->Initialize(resource, false, false, ddsOptions()); });
    }
    std::size_t handshakes(emulator::DdsEmulatorProcess& node) { return node.lines("handshake").size(); }
    void runTwoNodeSession(emulator::DdsEmulatorProcess& a, emulator::DdsEmulatorProcess& b);

    ddstest::ShortWaits waits;
    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

TEST_F(SwitchDriverDdsEmulatorTest, ASessionMovesTheCoilsOfItsCardAndReopensWithoutSecondHandshake) {
    auto node = ddstest::startNode(kNodeA, {"slot1_2=matrix.dcf:MTX-2X3::1"});
    const Outcome opened = open(resourceOf(kNodeA));
    ASSERT_EQ(opened.code, 0) << opened.text;
    EXPECT_EQ(handshakes(*node), 1u);
    bool definitionRead = false;
    for (const std::string& line : node->lines("request R "))
        definitionRead |= line.find(kNodeA + "/card/slot1_2/switch/dcf") != std::string::npos;
    EXPECT_TRUE(definitionRead) << "the module definition comes from the card";
    ImpSwitch& driver = static_cast<ImpSwitch&>(*lib);
    ASSERT_EQ(driver.switchState->modules.size(), 1u);

    EXPECT_EQ(outcomeOf([&] { lib->Path->Connect("R1", "C1"); }).code, 0);
    EXPECT_EQ(node->command("coils slot1_2", "coils"), "coils slot1_2 1");
    EXPECT_EQ(outcomeOf([&] { lib->Path->Connect("R2", "C3"); }).code, 0);
    EXPECT_EQ(node->command("coils slot1_2", "coils"), "coils slot1_2 33");
    std::string path;
    EXPECT_EQ(outcomeOf([&] { path = lib->Path->GetPath("R1", "C1"); }).code, 0);
    EXPECT_EQ(path, "102!R1->102!C1");
    EXPECT_EQ(outcomeOf([&] { lib->Path->Disconnect("R1", "C1"); }).code, 0);
    EXPECT_EQ(node->command("coils slot1_2", "coils"), "coils slot1_2 32");

    ASSERT_EQ(outcomeOf([&] { lib->Close(); }).code, 0);
    const Outcome reopened = open(resourceOf(kNodeA));
    ASSERT_EQ(reopened.code, 0) << reopened.text;
    EXPECT_EQ(handshakes(*node), 1u) << "the link keeps the nodes of its first handshake";
    EXPECT_EQ(outcomeOf([&] { lib->Path->Connect("R1", "C2"); }).code, 0);
    EXPECT_EQ(node->command("coils slot1_2", "coils"), "coils slot1_2 34") << "the coils were read back";
    EXPECT_EQ(outcomeOf([&] { lib->Close(); }).code, 0);
}

// A session on kNodeA's card slot1_2 and kNodeB's card slot1_3, served by a and b.
void SwitchDriverDdsEmulatorTest::runTwoNodeSession(emulator::DdsEmulatorProcess& a,
                                                    emulator::DdsEmulatorProcess& b) {
    const Outcome opened = open(resourceOf(kNodeA) + "|" + resourceOf(kNodeB));
    ASSERT_EQ(opened.code, 0) << opened.text;
    EXPECT_EQ(static_cast<ImpSwitch&>(*lib).switchState->modules.size(), 2u);
    EXPECT_EQ(outcomeOf([&] { lib->Path->Connect("102!R1", "102!C2"); }).code, 0);
    // The second address's cards take the next mainframe number.
    EXPECT_EQ(outcomeOf([&] { lib->Path->Connect("203!R2", "203!C1"); }).code, 0);
    EXPECT_EQ(a.command("coils slot1_2", "coils"), "coils slot1_2 2");
    EXPECT_EQ(b.command("coils slot1_3", "coils"), "coils slot1_3 8");
    EXPECT_EQ(outcomeOf([&] { lib->Close(); }).code, 0);
}

TEST_F(SwitchDriverDdsEmulatorTest, CardsOnTwoNodesEachAnswerForTheirOwnKeys) {
    DDSTimings::settleMs = ddstest::kSettleForSeveralNodesMs;
    auto a = ddstest::startNode(kNodeA, {"slot1_2=matrix.dcf:MTX-2X3::1"});
    auto b = ddstest::startNode(kNodeB, {"slot1_3=matrix.dcf:MTX-2X3::1"});
    runTwoNodeSession(*a, *b);
}

// Matches count readers and writers, and one participant serves both names through one of each:
// Initialize only ends under endless match waits when each wait ends at its first match.
TEST_F(SwitchDriverDdsEmulatorTest, TwoNodeNamesOnOneParticipantInitializeAtTheFirstMatch) {
    ddstest::EndlessMatchWaits endless;
    auto both = ddstest::startNodes(
        {{kNodeA, {"slot1_2=matrix.dcf:MTX-2X3::1"}}, {kNodeB, {"slot1_3=matrix.dcf:MTX-2X3::1"}}});
    runTwoNodeSession(*both, *both);
    EXPECT_EQ(handshakes(*both), 2u);
}

// A node named twice is refused before the link makes its handshake: no node needs to run.
TEST_F(SwitchDriverDdsEmulatorTest, ACardReachedTwiceIsRefusedBeforeAnyNodeIsAsked) {
    for (const std::string& twice : {resourceOf(kNodeA) + "|" + resourceOf(kNodeA),
                                     resourceOf(kNodeA, "slot1_2") + "|" + resourceOf(kNodeA)}) {
        SCOPED_TRACE(twice);
        const Outcome opened = open(twice);
        EXPECT_EQ(opened.code, errorCode(0x80047060)) << opened.text;
        EXPECT_EQ(opened.text, "Unknown resource.\r\n" + twice);
    }
}

struct Refusal {
    const char* name;
    std::string fault;   // sent to the node before Initialize
    std::string slots;   // the card names of the resource string
    std::string classes; // of the node's one card
    std::uint32_t code;
    std::string text;
};

class DdsRefusalEmulatorTest : public SwitchDriverDdsEmulatorTest,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(DdsRefusalEmulatorTest, InitializeFailsWithTheError) {
    auto node = ddstest::startNode(kNodeA, {"slot1_2=matrix.dcf:MTX-2X3:" + GetParam().classes + ":1"});
    if (!GetParam().fault.empty()) node->command(GetParam().fault);
    const Outcome opened = open(resourceOf(kNodeA, GetParam().slots));
    EXPECT_EQ(opened.code, errorCode(GetParam().code)) << opened.text;
    EXPECT_EQ(opened.text, GetParam().text);
    bool initialized = true;
    lib->get_Initialized(initialized);
    EXPECT_FALSE(initialized);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, DdsRefusalEmulatorTest,
    ::testing::Values(
        Refusal{"failingNode", "fault handshake REPLY_FAILURE", "", "", 0x80044000,
                "An internal error has occurred: DDS Setup on " + kNodeA + " failed."},
        Refusal{"garbledNode", "fault handshake HELLO", "", "", 0x80044000,
                "An internal error has occurred: Recieved unexpected response from " + kNodeA + ": HELLO."},
        // A host whose cards cannot be read over DDS goes to the Tarlo client, which finds none.
        Refusal{"silentNode", "fault silent", "", "", 0x80044051, "No modules initialized."},
        Refusal{"silentAfterHandshake", "fault silent-requests", "", "", 0x80044051,
                "No modules initialized."},
        // About 300 bytes that would flatten into 2^26 values.
        // read from the card as the open takes its relays over: named by it
        Refusal{"nestedCoilStates", "fault nested coil_states 26", "", "", 0x80044000,
                "Slot 102: An internal error has occurred: The reply holds more than 1048576 values."},
        Refusal{"unknownNamedCard", "", "slot9_9", "", 0x80044054,
                "The specified module does not exist at the specified slot."},
        Refusal{"namedCardOfAnotherClass", "", "slot1_2", "common", 0x80044013,
                "The device at the specified slot (slot1_2) is not a model supported by this driver."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
