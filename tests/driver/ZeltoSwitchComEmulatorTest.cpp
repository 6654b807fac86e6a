// The path, scan and channel interfaces of the driver object on emulated cards, one session of an
// object-protocol card and one of a Tarlo card: what a COM client does first with a switch.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "driver/DriverFixture.h"
#include "driver/TarloMuxCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "support/FreshProcess.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using fwtest::TakeErrorInfo;

// Runs the same client steps through the driver object's COM interfaces on two kinds of emulated
// card, and the process checks on a simulated session too. ComSession holds the steps; a derived
// fixture or its test opens the session first and then calls them. connectThroughClassPath has to
// come before readCharacteristicBothWays, because it stores the physical channel name the latter
// looks up. The fork rounds compare the text of the wire hook around a child process, so a card
// test sets that hook before it starts them.
CComBSTR text(const char* s) {
    return CComBSTR{std::string_view(s)};
}

// Each session test opens its card, then runs the same client steps.
class ComSession : public drvtest::DriverFixture {
protected:
    void connectThroughClassPath() {
        auto path = as<IIviSwtchPath>();
        ASSERT_EQ(path->Connect(text("COM"), text("CH1")), S_OK) << TakeErrorInfo().description;
        BSTR legs = nullptr;
        ASSERT_EQ(path->GetPath(text("COM"), text("CH1"), &legs), S_OK) << TakeErrorInfo().description;
        const std::string got = take(legs);
        // A path reads like "1!COM->1!CH1": it holds "COM->", its last four characters are "!CH1",
        // and what follows the last arrow, "1!CH1", is the physical name kept for later.
        EXPECT_NE(got.find("COM->"), std::string::npos) << got;
        EXPECT_EQ(got.substr(got.size() - 4), "!CH1") << got;
        // The class collection knows channels by their physical (card-qualified) names only.
        physicalCh1 = got.substr(got.rfind("->") + 2);
        IviSwtchPathCapabilityEnum capability{};
        EXPECT_EQ(path->CanConnect(text("COM"), text("CH1"), &capability), S_OK);
        EXPECT_EQ(capability, IviSwtchPathExists);
        // The ends are given in the opposite order to Connect, so this also checks that a path is
        // found from either end.
        ASSERT_EQ(path->Disconnect(text("CH1"), text("COM")), S_OK) << TakeErrorInfo().description;
        // Cleared again so that the null check below speaks of the failed GetPath and not of the
        // earlier string.
        legs = nullptr;
        EXPECT_EQ(path->GetPath(text("COM"), text("CH1"), &legs), static_cast<HRESULT>(0x80042008u));
        EXPECT_EQ(legs, nullptr);
    }
    void configureScanListThroughClassScan() {
        auto scan = as<IIviSwtchScan>();
        ASSERT_EQ(scan->ConfigureList(text("COM->CH1;COM->CH2"), IviSwtchScanModeBreakBeforeMake), S_OK)
            << TakeErrorInfo().description;
        IviSwtchScanModeEnum mode{};
        EXPECT_EQ(scan->get_Mode(&mode), S_OK);
        EXPECT_EQ(mode, IviSwtchScanModeBreakBeforeMake);
        // The mode set through the class interface is read back through the product interface as
        // well, which has an enumeration of its own; both have to name the same mode.
        ZeltoSwitchScanModeEnum productMode{};
        EXPECT_EQ(as<IZeltoSwitchScan>()->get_Mode(&productMode), S_OK);
        EXPECT_EQ(productMode, ZeltoSwitchScanModeBreakBeforeMake);
    }
    // Reads one channel's wire mode from the product and the class collection and expects equal
    // values. The product collection is asked for "CH1", the class one for physicalCh1, which must
    // already be filled.
    void readCharacteristicBothWays() {
        CComPtr<IZeltoSwitchChannels> productChannels;
        ASSERT_EQ(root()->get_Channels(&productChannels), S_OK);
        CComPtr<IZeltoSwitchChannel> productChannel;
        ASSERT_EQ(productChannels->get_Item(text("CH1"), &productChannel), S_OK)
            << TakeErrorInfo().description;
        CComPtr<IZeltoSwitchCharacteristics> productTraits;
        ASSERT_EQ(productChannel->get_Characteristics(&productTraits), S_OK);
        CComPtr<IIviSwtchChannels> classChannels;
        ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Channels(&classChannels), S_OK);
        CComPtr<IIviSwtchChannel> classChannel;
        ASSERT_EQ(classChannels->get_Item(text(physicalCh1.c_str()), &classChannel), S_OK)
            << TakeErrorInfo().description;
        CComPtr<IIviSwtchCharacteristics> classTraits;
        ASSERT_EQ(classChannel->get_Characteristics(&classTraits), S_OK);
        // Starting at -1 makes a getter that succeeds without writing its output fail the check
        // for a positive number.
        LONG productWires = -1, classWires = -1;
        ASSERT_EQ(productTraits->get_WireMode(&productWires), S_OK) << TakeErrorInfo().description;
        ASSERT_EQ(classTraits->get_WireMode(&classWires), S_OK) << TakeErrorInfo().description;
        EXPECT_GT(productWires, 0);
        EXPECT_EQ(classWires, productWires);
    }
    // A session belongs to the process that opened it: a child (of fork(), _Fork() or the bare
    // system call, which run no fork handlers) that calls the parent's driver object, closes it or
    // releases it for the last time is refused (0x8004701D with its text) and sends nothing on the
    // parent's connection, and the parent's calls after each child succeed, round after round.
    void refusedToChildrenRoundAfterRound() {
        enum class ChildDoes { Calls, Closes, Releases };
        // Both interfaces are fetched before any child exists, so a child starts with references
        // that were valid in the parent.
        auto path = as<IIviSwtchPath>();
        CComPtr<IIviDriverOperation> operation;
        ASSERT_EQ(root()->get_DriverOperation(&operation), S_OK);
        auto child = [&](ChildDoes does) {
            // A refusal needs both the code and the text; the error information is taken only when
            // the code matches.
            auto refused = [](HRESULT hr) {
                return hr == static_cast<HRESULT>(0x8004701Du) &&
                       TakeErrorInfo().description ==
                           "ZeltoSwitch: A connection to the instrument has not been established.";
            };
            CComPtr<IIviSwtchPath> other;
            if (does == ChildDoes::Calls && !refused(static_cast<IIviSwtch*>(driver)->get_Path(&other)))
                return 10;
            if (does == ChildDoes::Calls && !refused(path->Disconnect(text("COM"), text("CH1")))) return 10;
            if (does == ChildDoes::Calls && !refused(operation->put_Cache(VARIANT_TRUE))) return 11;
            if (does == ChildDoes::Closes && !refused(root()->Close())) return 12;
            if (does == ChildDoes::Releases) {
                // These two references go first so that the driver's own Release is the last one
                // and returns 0. The counts changed are those in the child's copy of memory; the
                // parent's stay as they were.
                path.Release();
                operation.Release();
                if (driver->Release() != 0) return 13;
                testsupport::exitChildWithItsStatics(0);
            }
            return 0;
        };
        // Failures are gathered as text instead of asserted, so one bad round does not keep the
        // later ones from running.
        std::string failures;
        for (int round = 0; round < 30; ++round) {
            // The action changes with each round and the way of making the child after three:
            // round 4 gives 4 % 3 = 1, Closes, and 4 / 3 = 1, the second maker. With three makers
            // the nine pairs start again at round 9.
            const auto does = static_cast<ChildDoes>(round % 3);
            const testsupport::ChildMaker& maker =
                testsupport::kChildMakers[(round / 3) % std::size(testsupport::kChildMakers)];
            const std::string before = wire ? wire() : "";
            const int status = testsupport::statusOfForkedChild([&] { return child(does); },
                                                                std::chrono::seconds(20), maker);
            if (status != 0)
                failures += "round " + std::to_string(round) + ": child of " + maker.name + " " +
                            std::to_string(status) + "\n";
            // Compared before the parent makes its own calls, since their traffic would change the
            // text too. Without a wire hook both sides are empty and the comparison says nothing.
            if (const std::string after = wire ? wire() : ""; after != before)
                failures +=
                    "round " + std::to_string(round) + ": the card saw " + before + ", then " + after + "\n";
            HRESULT hr = path->Connect(text("COM"), text("CH1"));
            // Disconnect runs only after a successful Connect and removes the path again, so the
            // next round can connect the same two channels. hr keeps the first failure.
            if (SUCCEEDED(hr)) hr = path->Disconnect(text("COM"), text("CH1"));
            if (FAILED(hr))
                failures +=
                    "round " + std::to_string(round) + ": parent " + TakeErrorInfo().description + "\n";
        }
        EXPECT_TRUE(failures.empty()) << failures
                                      << "(child: -1 hung, 10 a call, 11 a setter, 12 Close not refused, "
                                         "13 the last release)";
    }
    std::string physicalCh1;
    // What the card has seen so far, none for a simulated session: a child that sent anything or
    // shut the connection down changes it.
    std::function<std::string()> wire;
};

// A simulated session is its process's as a card's is.
class SimulatedComSessionTest : public ComSession {};

TEST_F(SimulatedComSessionTest, IsRefusedToAForkedChildAndGoesOnForTheParent) {
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    refusedToChildrenRoundAfterRound();
}

class ObjectCardComEmulatorTest : public ComSession {
protected:
    void SetUp() override {
        ASSERT_EQ(open("Cache=false", server.host().c_str()), S_OK) << TakeErrorInfo().description;
    }
    // Declared before the card, which is constructed with a reference to it; both exist by the
    // time SetUp asks for the host.
    emulator::HttpEmulator server;
    emulator::ObjectSessionCard card{server, {101, loadingtest::testDefinition("mux.dcf")}};
};

TEST_F(ObjectCardComEmulatorTest, PathScanListAndCharacteristics) {
    connectThroughClassPath();
    readCharacteristicBothWays();
    configureScanListThroughClassScan();
}

TEST_F(ObjectCardComEmulatorTest, IsRefusedToAForkedChildAndGoesOnForTheParent) {
    // Open connections are counted beside requests, so a child that closes the parent's connection
    // without sending a request is noticed as well.
    wire = [this] {
        return std::to_string(server.requests().size()) + " requests on " +
               std::to_string(server.connectionsOpen()) + " connections";
    };
    refusedToChildrenRoundAfterRound();
}

class TarloCardComEmulatorTest : public ComSession, protected drvtest::TarloMuxCard {
protected:
    TarloCardComEmulatorTest() : TarloMuxCard("127.0.42.1") {}
    void SetUp() override {
        // A card that did not start ends the test here, before a failed open could be mistaken for
        // a driver error.
        ASSERT_TRUE(started);
        ASSERT_EQ(open("Cache=false", host.address().c_str()), S_OK) << TakeErrorInfo().description;
    }
};

TEST_F(TarloCardComEmulatorTest, PathScanListAndCharacteristics) {
    connectThroughClassPath();
    readCharacteristicBothWays();
    configureScanListThroughClassScan();
}

TEST_F(TarloCardComEmulatorTest, IsRefusedToAForkedChildAndGoesOnForTheParent) {
    // Protocol errors are part of the text, so a rise in them counts as a change even when the
    // other two numbers stay the same.
    wire = [this] {
        return std::to_string(host.log().size()) + " frames on " + std::to_string(host.connectionsOpen()) +
               " connections, " + std::to_string(host.protocolErrors()) + " protocol errors";
    };
    refusedToChildrenRoundAfterRound();
}

} // namespace
