/*
 * Checks how the link numbers, expands and refuses address groups. Ids count up from zero in order
 * of registration, and each test has a fixture, and so a link, of its own.
 */
#include <gtest/gtest.h>

#include "dds/DDSClientManager.h"
#include "dds/DdsTestSupport.h"
#include "link/device/FakeClientManager.h"
#include "link/http/TransferExceptions.h"

namespace {

class DDSClientManagerTest : public ::testing::Test {
protected:
    FakeLinkCore core;
    // The link is given the address of core, so core must stay declared above it.
    DDSClientManager link{&core, ddstest::kLoopback, ddstest::testDomain()};
};

TEST_F(DDSClientManagerTest, GroupsTakeTheirNodesFromTheBasePaths) {
    EXPECT_EQ(link.registerAddressGroup({"n1/card/a/", "n1/card/b/", "n2/card/c/", "plain"}), 0);
    EXPECT_EQ(link.registerAddressGroup({"x"}), 1);
    EXPECT_EQ(link.getAddressGroup(0), (PathList{"n1/card/a/", "n1/card/b/", "n2/card/c/", "plain"}));

    const DDSAddressGroup group{{"n1"}, {"A", "B"}};
    // Base paths vary slowest: A takes x and y before B does. The key is appended as it stands,
    // with no slash put in.
    EXPECT_EQ(groupWithKeys(group, {"x", "y"}).basePaths, (PathList{"Ax", "Ay", "Bx", "By"}));
    EXPECT_EQ(groupWithKey(group, "/k").basePaths, (PathList{"A/k", "B/k"}));
    EXPECT_EQ(groupWithKey(group, "k").nodeNames, group.nodeNames);

    link.addresses.push_back("n1");
    link.reset();
    EXPECT_TRUE(link.addresses.empty());
    EXPECT_EQ(link.registerAddressGroup({"n3/card/a/"}), 0) << "a reset forgets the groups";
}

TEST_F(DDSClientManagerTest, UnknownGroupsAreRefusedBeforeAnythingIsSent) {
    link.registerAddressGroup({"n1/card/a/"});
    // With one group registered only id 0 is valid: -1 lies below the range, 1 just past it.
    for (std::int32_t group : {-1, 1}) {
        try {
            ObjectList results;
            link.getGroupKey(group, "status", results);
            FAIL() << group;
        } catch (const jboe::BadTransfer& e) {
            EXPECT_EQ(std::string(e.what()), "invalid address group (" + std::to_string(group) + ")");
            EXPECT_EQ(e.codes(), std::set<int>{group});
        }
        EXPECT_THROW(link.putGroupKeyAll(group, "reset", jboe::Object()), jboe::BadTransfer);
        EXPECT_THROW(link.getAddressGroup(group), jboe::BadTransfer);
    }
}

} // namespace
