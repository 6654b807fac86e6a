/*
 * Runs a session against an emulated HTTP server with two cards and checks which platform paths it
 * registers, how it counts cards by their DDS settings, and when those answers make Initialize
 * fail. What the open itself should find is scripted on the server before initialize() runs.
 * Results are read back from the session's address group, from its counters, or from the code and
 * text that outcomeOf takes out of the exception.
 */
#include <gtest/gtest.h>

#include "core/session/HttpScripts.h"
#include "core/session/SessionTestSupport.h"
#include "core/session/TestProduct.h"
#include "emulator/HttpEmulator.h"
#include "link/device/ClientManager.h"

namespace {

class PlatformPathsEmulatorTest : public ::testing::Test {
protected:
    // Both cards exist before the session makes a request, so a test that scripts no listing still
    // finds slot1_1 and slot1_2 under /card/.
    PlatformPathsEmulatorTest() {
        server.addCard("slot1_1");
        server.addCard("slot1_2");
    }

    Outcome initialize(const std::string& options = {}) {
        return outcomeOf([&] { session.Initialize(server.host(), false, false, options); });
    }
    // Needs the client manager that Initialize creates, so it may be called only after an
    // initialize() that got that far.
    PathList platformGroup() { return session.clientManager->getAddressGroup(session.platformGroup); }
    std::string base() const { return server.host() + "/card/"; }

    // Declared before the session and so destroyed after it: the session still has its server
    // while it is torn down.
    emulator::HttpEmulator server;
    TestProduct session;
};

TEST_F(PlatformPathsEmulatorTest, FirstChildWithAPlatformObjectIsRegisteredOnce) {
    // The entries readme and / give no child to register. slot1_1/ is refused with 404, and
    // slot1_2/ answers with an object, so the group ends up with that one path.
    server.script("/card/", scriptedValue(listingOf({"readme", "/", "slot1_1/", "slot1_2/"})));
    server.script("/card/slot1_2/platform/", scriptedValue(jboe::Object(1)));
    ASSERT_EQ(initialize().code, 0);
    EXPECT_EQ(platformGroup(), PathList{base() + "slot1_2/platform/"}) << "slot1_1/ has none (404)";
}

TEST_F(PlatformPathsEmulatorTest, PlatformListingEntryNamesTheInstancePath) {
    // The ending _platform is cut off and becomes a path step: slot0_1_platform gives
    // slot0_1/platform/. The test scripts no reply for that path, as the entry's name is enough.
    server.script("/card/", scriptedValue(listingOf({"x", "slot0_1_platform", "slot1_1/"})));
    ASSERT_EQ(initialize().code, 0);
    EXPECT_EQ(platformGroup(), PathList{base() + "slot0_1/platform/"});
    EXPECT_EQ(session.GetPlatformPath(server.host() + "/card/inst0/"), base() + "inst0/platform/");
    EXPECT_EQ(session.GetPlatformPath(server.host() + "/"), base() + "slot0_1/platform/")
        << "a path without card/ is taken whole";
}

TEST_F(PlatformPathsEmulatorTest, ListingWithoutUsableChildGivesTheListingItself) {
    // Both children are probed and refused (404).
    ASSERT_EQ(initialize().code, 0);
    // The fallback is a single entry, the /card/ address, and not an empty group or the two
    // refused children.
    EXPECT_EQ(platformGroup(), PathList{base()});
}

TEST_F(PlatformPathsEmulatorTest, UnreadableListingLeavesTheCardsOut) {
    ASSERT_EQ(initialize("Cache=false").code, 0);
    // The open above still saw the good listing. Now the only entry is the number 3, which cannot
    // be read as a name: discovery swallows that and leaves the group empty, while GetPlatformPath
    // lets the conversion error out.
    server.script("/card/", scriptedValue(listingOf({jboe::Object(3)})));
    session.DiscoverPlatformPaths();
    EXPECT_TRUE(platformGroup().empty());
    EXPECT_THROW(session.GetPlatformPath(base() + "slot1_1/"), jboe::BadConversion);
}

// One reply to /dds/enabled and what it leads to. The code is the plain unsigned value, which the
// test passes through errorCode; the count is compared only where the code is 0.
struct DdsEnabledCase {
    const char* name;
    emulator::HttpScript reply;
    std::uint32_t code; // of Initialize
    std::int32_t count;
};

class DdsEnabledEmulatorTest : public PlatformPathsEmulatorTest,
                               public ::testing::WithParamInterface<DdsEnabledCase> {};

TEST_P(DdsEnabledEmulatorTest, CountsOrFailsInitialize) {
    // A default HttpScript replaces nothing, so the "missing" row leaves the path to the server's
    // own answer.
    if (GetParam().reply.replacesReply()) server.script("/dds/enabled", GetParam().reply);
    const Outcome outcome = initialize();
    EXPECT_EQ(outcome.code, errorCode(GetParam().code)) << outcome.text;
    if (outcome.code == 0) {
        EXPECT_EQ(session.CountDdsEnabledDevices(), GetParam().count);
    } else {
        // Starts as true, so the false checked below must have been written by the getter.
        bool initialized = true;
        session.get_Initialized(initialized);
        EXPECT_FALSE(initialized);
    }
}

// Only a real boolean counts: true gives 1, false and a missing value give 0. The integer 1 is not
// taken as true but fails Initialize, with another code than the status 500.
INSTANTIATE_TEST_SUITE_P(Replies, DdsEnabledEmulatorTest,
                         ::testing::Values(DdsEnabledCase{"missing", {}, 0, 0},
                                           DdsEnabledCase{"enabled", scriptedValue(jboe::Object(true)), 0, 1},
                                           DdsEnabledCase{"disabled", scriptedValue(jboe::Object(false)), 0, 0},
                                           DdsEnabledCase{"integer", scriptedValue(jboe::Object(1)), 0x80044000,
                                                          0},
                                           DdsEnabledCase{"serverError", scriptedStatus(500), 0x80044001, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither card has the value at first, which gives 2. Setting it on slot1_1 leaves 1, and the 500
// from slot1_2 is not a 404, so the count drops to 0.
TEST_F(PlatformPathsEmulatorTest, CardsWithoutDdsStreamAreCountedByTheir404) {
    ASSERT_EQ(initialize().code, 0);
    EXPECT_EQ(session.CountDevicesWithoutDdsStream(), 2);
    server.card("slot1_1").setValue("common/stream/enable_dds", jboe::Object(true));
    EXPECT_EQ(session.CountDevicesWithoutDdsStream(), 1);
    server.script("/card/slot1_2/common/stream/enable_dds", scriptedStatus(500));
    EXPECT_EQ(session.CountDevicesWithoutDdsStream(), 0) << "other failures are dropped";
}

TEST_F(PlatformPathsEmulatorTest, ProductThatNeedsDdsDataRefusesCardsWithoutTheStream) {
    session.requiresDdsData = true;
    server.script("/dds/enabled", scriptedValue(jboe::Object(true)));
    // Only slot1_1 gets the stream; slot1_2 without it is enough to refuse the whole session.
    server.card("slot1_1").setValue("common/stream/enable_dds", jboe::Object(true));
    const Outcome outcome = initialize();
    EXPECT_EQ(outcome.code, errorCode(0x80044000));
    EXPECT_EQ(outcome.text,
              "An internal error has occurred: DDS data required on device, but DriverSetup does "
              "not contain this option.");
    // The refusal comes before InitializeDevice, so no hook has touched the cards, and the same
    // session can be opened again below.
    EXPECT_TRUE(session.resets.empty());

    EXPECT_EQ(initialize("DriverSetup=DataReaderEnabled=false").code, 0) << "the check is off";
}

// The link made by the first open is kept, so DDSControl=true succeeds here and still finds the
// two cards of the HTTP server.
TEST_F(PlatformPathsEmulatorTest, LaterInitializeWithDdsControlKeepsTheObjectProtocolLink) {
    ASSERT_EQ(initialize().code, 0);
    session.Close();
    EXPECT_EQ(initialize("DriverSetup=DDSControl=true").code, 0);
    EXPECT_EQ(session.clientManager->cardPaths.size(), 2u);
}

} // namespace
