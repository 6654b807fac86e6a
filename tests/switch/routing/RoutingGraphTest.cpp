/*
 * Checks the building blocks of the routing graph: who holds a channel or connection, how relays
 * that switch together block each other, and which coil bits a connection writes when made or
 * released. Bundles of channels and connections are tested as views that work out their answers
 * from their members. The rest covers attaching connections to channels, resetting to the
 * configured state and comparing member lists. Most cases set public fields directly and then call
 * one method, so the graph objects need no builder here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "switch/routing/BaseChannel.h"
#include "switch/routing/BaseConnection.h"
#include "switch/routing/CoilStateBits.h"
#include "switch/routing/DummyConnection.h"
#include "switch/routing/MetaChannel.h"
#include "switch/routing/MetaConnection.h"

namespace {

using path::BaseChannel;
using path::BaseConnection;

// Expected owner of a bundle without members. It is lower than any owner mark, negative ones
// included, so it cannot be mistaken for free (0) or blocked.
constexpr std::int32_t kNoOwner = std::numeric_limits<std::int32_t>::min();

// Owner marks: +id held, -id blocked through a partner of id, 0 free; neverIsInUse hides all.
struct OwnerCase {
    std::int32_t owner;
    bool never;
    // The path id that asks whether another path stands in its way.
    std::int32_t asking;
    bool inUse;
    bool inUseByOther;
};

class OwnerMarkTest : public ::testing::TestWithParam<OwnerCase> {};

// Channels and connections must read the same mark alike, so each row is applied to both.
TEST_P(OwnerMarkTest, ChannelsAndConnectionsAgree) {
    const auto& c = GetParam();
    BaseChannel ch("a");
    ch.inUseOwner = c.owner;
    ch.neverIsInUse = c.never;
    BaseConnection x(1);
    x.inUseOwner = c.owner;
    x.neverIsInUse = c.never;
    EXPECT_EQ(ch.IsInUse(), c.inUse);
    EXPECT_EQ(ch.IsInUseByOther(c.asking), c.inUseByOther);
    EXPECT_EQ(x.IsInUse(), c.inUse);
    EXPECT_EQ(x.IsInUseByOther(c.asking), c.inUseByOther);
}

// A mark of -7 counts as in use, but not by another when path 7 asks, so path 7 may still take a
// partner it has blocked itself. A mark of +7 counts as taken even for path 7. With the never flag
// set, neither sign is reported to anyone.
INSTANTIATE_TEST_SUITE_P(
    Marks, OwnerMarkTest,
    ::testing::Values(OwnerCase{0, false, 7, false, false}, OwnerCase{7, false, 7, true, true},
                      OwnerCase{7, false, 8, true, true}, OwnerCase{-7, false, 7, true, false},
                      OwnerCase{-7, false, 8, true, true}, OwnerCase{7, true, 8, false, false},
                      OwnerCase{-7, true, 8, false, false}));

// A relay with several connections: each is the ganged partner of all, itself included.
struct Gang {
    // All members start with the same name, so a test can rename one to take it out of a transfer
    // relay's group.
    explicit Gang(int n, bool transfer = false) {
        for (int i = 0; i < n; ++i) {
            members.push_back(std::make_unique<BaseConnection>(1));
            members.back()->name = "3!K1";
            members.back()->transfer = transfer;
        }
        // The pairing runs after all members exist and includes each member itself, so the lists
        // are identical across the group.
        for (auto& m : members)
            for (auto& p : members)
                m->partners.push_back(p.get());
    }
    // Snapshot of the marks in member order, so one comparison covers the whole group.
    std::vector<std::int32_t> owners() const {
        std::vector<std::int32_t> o;
        for (auto& m : members)
            o.push_back(m->inUseOwner);
        return o;
    }
    std::vector<std::unique_ptr<BaseConnection>> members;
};

TEST(PartnerBlockingTest, MakeBlocksPartnersAndLastReleaseFreesThem) {
    Gang g(4);
    g.members[3]->inUseOwner = -9; // blocked by another path: never touched by path 7
    // The made member gets +7 and its free partners get -7, while the mark of path 9 is kept.
    g.members[0]->SetInUse(7, true);
    EXPECT_EQ(g.owners(), (std::vector<std::int32_t>{7, -7, -7, -9}));
    EXPECT_FALSE(g.members[1]->IsInUseByOther(7));
    EXPECT_TRUE(g.members[1]->IsInUseByOther(8));

    // Member 1 goes from blocked to held by the same path; its -7 is replaced rather than counted
    // twice.
    g.members[1]->SetInUse(7, true);
    EXPECT_EQ(g.owners(), (std::vector<std::int32_t>{7, 7, -7, -9}));
    // Releasing one member while another is still held keeps the group blocked, itself included.
    g.members[0]->SetInUse(7, false);
    EXPECT_EQ(g.owners(), (std::vector<std::int32_t>{-7, 7, -7, -9}));
    // No member is held by path 7 any more, so its -7 marks all return to 0. The -9 stays, because
    // a release only undoes the marks of its own path.
    g.members[1]->SetInUse(7, false);
    EXPECT_EQ(g.owners(), (std::vector<std::int32_t>{0, 0, 0, -9}));
}

TEST(PartnerBlockingTest, TransferRelayBlocksOnlyPartnersOfItsName) {
    Gang g(3, true);
    g.members[2]->name = "3!K2";
    // For a transfer relay the name limits the blocking: K2 is in the partner list but stays free.
    g.members[0]->SetInUse(5, true);
    EXPECT_EQ(g.owners(), (std::vector<std::int32_t>{5, -5, 0}));
    g.members[0]->SetInUse(5, false);
    EXPECT_EQ(g.owners(), (std::vector<std::int32_t>{0, 0, 0}));

    // Without the transfer flag the name does not matter, and the partner named K2 is blocked as
    // well.
    Gang plain(3);
    plain.members[2]->name = "3!K2";
    plain.members[0]->SetInUse(5, true);
    EXPECT_EQ(plain.owners(), (std::vector<std::int32_t>{5, -5, -5}));
}

// One switch position as the coil tests describe it. Coil and complement are bit indexes, with -1
// for none; activeHigh tells which bit level energises the position, and normallyClosed that it
// conducts while at rest.
struct Position {
    std::int32_t coil;
    bool activeHigh;
    bool normallyClosed = false;
    std::int32_t complement = -1;
};

// Builds a connection with one position per entry. The latch argument is the bit index of a reset
// coil, -1 for none.
std::unique_ptr<BaseConnection> element(const std::vector<Position>& positions, std::int32_t latch = -1,
                                        bool automaticReset = false) {
    auto x = std::make_unique<BaseConnection>(static_cast<int>(positions.size()));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        x->coilBits[i] = positions[i].coil;
        x->activeHigh[i] = positions[i].activeHigh;
        x->normallyClosed[i] = positions[i].normallyClosed;
        if (positions[i].complement >= 0) {
            // The complement list stays empty unless some position has one. Resizing fills just
            // the added places with -1, so a second complement does not wipe the first.
            x->complementBits.resize(positions.size(), -1);
            x->complementBits[i] = positions[i].complement;
        }
    }
    x->latchResetBit = latch;
    x->automaticReset = automaticReset;
    return x;
}

// One coil write: a and b are the positions to switch together, with -1 in b for just one, and
// value is true to make and false to release. Before and after are the whole of word 0, so a write
// to an unrelated bit fails too.
struct CoilCase {
    const char* name;
    std::vector<Position> positions;
    std::int32_t latch;
    bool automaticReset;
    int a, b;
    bool value;
    std::uint32_t before;
    std::uint32_t after;
};

class WriteCoilsTest : public ::testing::TestWithParam<CoilCase> {};

TEST_P(WriteCoilsTest, WritesTheWord) {
    const auto& c = GetParam();
    auto x = element(c.positions, c.latch, c.automaticReset);
    CoilStateBits image;
    // SetWord adds the word even when the value is 0, so reading word 0 afterwards cannot run past
    // the end.
    image.SetWord(0, c.before);
    x->WriteCoils(&image, c.a, c.b, c.value);
    EXPECT_EQ(image.words.at(0), c.after) << std::hex << image.words.at(0);
}

// Two throws on coil 5: position 0 closes when the bit is set, position 1 when it is clear. The
// reversed list swaps them, to show that the result does not depend on their order.
const std::vector<Position> kShared5 = {{5, true, false}, {5, false, true}};
const std::vector<Position> kSharedReversed5 = {{5, false, true}, {5, true, false}};

// Making position 0 of OtherNcOpensOnMake sets bit 0, and the normally-closed position 1 is active
// low, so opening it sets bit 1 too: 0x3. ComplementMake sets bit 2 and clears its complement, bit
// 9, turning 0x200 into 0x4. LatchingMake adds reset bit 30 to coil bit 1, giving 0x40000002; with
// automatic reset that bit is written on release but not on make. In PositionWithoutCoil the
// chosen position has no bit to write, yet the other one is still opened, so 0x10 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Elements, WriteCoilsTest,
    ::testing::Values(
        CoilCase{"NoActiveHighMake", {{3, true}}, -1, false, 0, -1, true, 0x0, 0x8},
        CoilCase{"NoActiveHighRelease", {{3, true}}, -1, false, 0, -1, false, 0xF, 0x7},
        CoilCase{"ActiveLowMake", {{3, false}}, -1, false, 0, -1, true, 0xF, 0x7},
        CoilCase{"ActiveLowRelease", {{3, false}}, -1, false, 0, -1, false, 0x0, 0x8},
        // Released, the route's own positions open and the others rest, normally-closed ones closed.
        CoilCase{"NcRestsClosedOnRelease", {{0, true}, {1, true, true}}, -1, false, 0, -1, false, 0x1, 0x2},
        CoilCase{"LoneNcThrowOpensOnRelease", {{1, true, true}}, -1, false, 0, -1, false, 0x2, 0x0},
        CoilCase{"LoneActiveLowNcThrowOpensOnRelease", {{1, false, true}}, -1, false, 0, -1, false, 0x0, 0x2},
        CoilCase{"OwnNcThrowOpensWhileTheOtherRests",
                 {{1, false, true}, {2, false, true}},
                 -1,
                 false,
                 0,
                 -1,
                 false,
                 0x0,
                 0x2},
        CoilCase{"SharedCoilMakeFirst", kShared5, -1, false, 0, -1, true, 0x0, 0x20},
        CoilCase{"SharedCoilMakeSecond", kShared5, -1, false, 1, -1, true, 0x20, 0x0},
        CoilCase{"SharedCoilRelease", kShared5, -1, false, 0, -1, false, 0x20, 0x0},
        // A changeover released from its normally-closed throw leaves the coil at rest: opening that
        // throw would close the other one.
        CoilCase{"SharedCoilReleaseFromClosedThrow", kShared5, -1, false, 1, -1, false, 0x0, 0x0},
        CoilCase{"ReversedChangeoverReleaseFromClosedThrow", kSharedReversed5, -1, false, 0, -1, false, 0x0,
                 0x0},
        CoilCase{"ReversedChangeoverReleaseFromOpenThrow", kSharedReversed5, -1, false, 1, -1, false, 0x20,
                 0x0},
        CoilCase{"SharedCoilReleaseBothThrows", kShared5, -1, false, 0, 1, false, 0x20, 0x0},
        // An unselected normally-closed position opens while another position is made.
        CoilCase{"OtherNcOpensOnMake", {{0, true}, {1, false, true}}, -1, false, 0, -1, true, 0x0, 0x3},
        CoilCase{"TwoPositionsTogether", {{0, true}, {1, true}, {2, true}}, -1, false, 0, 2, true, 0x0, 0x5},
        CoilCase{"ComplementMake", {{2, true, false, 9}}, -1, false, 0, -1, true, 0x200, 0x4},
        CoilCase{"ComplementRelease", {{2, true, false, 9}}, -1, false, 0, -1, false, 0x4, 0x200},
        CoilCase{"LatchingMakeWritesReset", {{1, true}}, 30, false, 0, -1, true, 0x0, 0x40000002},
        CoilCase{"LatchingReleaseWritesReset", {{1, true}}, 30, false, 0, -1, false, 0x2, 0x40000000},
        CoilCase{"AutoResetMakeSkipsReset", {{1, true}}, 30, true, 0, -1, true, 0x0, 0x2},
        CoilCase{"AutoResetReleaseWritesReset", {{1, true}}, 30, true, 0, -1, false, 0x2, 0x40000000},
        CoilCase{"PositionWithoutCoil", {{-1, true}, {4, true}}, -1, false, 0, -1, true, 0x10, 0x0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteCoilsTest, NoImageOrNoCoilsWriteNothing) {
    // The element has a reset bit as well as a coil, so both kinds of write meet the null image.
    auto x = element({{3, true}}, 30);
    x->WriteCoils(nullptr, 0, -1, true); // must not crash

    BaseChannel a("a"), b("b");
    // The first channel becomes the common side and the second the endpoint at position 0.
    path::DummyConnection external(&a, &b);
    CoilStateBits image;
    external.WriteCoilsAt(&image, 0, true);
    external.WriteCoilsAt(&image, 0, false);
    // With no coils the image is not even grown, so it stays empty and clean.
    EXPECT_TRUE(image.words.empty());
    EXPECT_EQ(image.firstDirty, -1);
    EXPECT_EQ(external.common, &a);
    EXPECT_EQ(external.GetEndpoint(0), &b);
}

TEST(WriteCoilsTest, MetaConnectionMapsPositionsToMembers) {
    auto hi = element({{0, true}, {1, true}});
    auto lo = element({{8, true}, {9, true}});
    path::MetaConnection bundle;
    // The empty slot in the middle must be skipped without shifting the members after it against
    // the position map.
    bundle.members = {hi.get(), nullptr, lo.get()};
    bundle.defaultPositionMap = {-1, -1, -1};
    // Bundle position 0 selects position 1 of the first member and position 0 of the third. Those
    // are coils 1 and 8, so making it gives 0x2 + 0x100 = 0x102.
    bundle.positionMaps = {{1, 0, 0}};

    CoilStateBits image;
    bundle.WriteCoilsAt(&image, 0, true);
    EXPECT_EQ(image.words.at(0), 0x102u);
    bundle.WriteCoilsAt(&image, 0, false);
    EXPECT_EQ(image.words.at(0), 0x0u);
    // A position the bundle does not have writes nothing.
    image.SetWord(0, 0xFFFF);
    bundle.WriteCoilsAt(&image, 1, false);
    EXPECT_EQ(image.words.at(0), 0xFFFFu);
}

// The defaults describe a free, available member that is no source and has no characteristics, so
// a row spells out just what differs. Not present means an empty slot, and the other fields are
// then unused.
struct MemberFlags {
    bool present;
    bool available = true;
    bool scanAvailable = true;
    bool source = false;
    std::int32_t owner = 0;
    std::int32_t characteristics = -1;
};

// Members to build, followed by the answers expected from the bundle as a whole.
struct MetaCase {
    const char* name;
    std::vector<MemberFlags> members;
    bool available, scanAvailable, inUse, source;
    std::int32_t owner;
    std::int32_t wireMode;
    std::int32_t characteristics;
};

class MetaAggregationTest : public ::testing::TestWithParam<MetaCase> {};

TEST_P(MetaAggregationTest, ChannelAndConnectionAnswerFromMembers) {
    const auto& c = GetParam();
    // The objects are held by pointer, so their addresses stay valid while the vectors grow; the
    // slots and the bundle keep plain pointers to them.
    std::vector<std::unique_ptr<BaseChannel>> channels;
    std::vector<std::unique_ptr<BaseConnection>> connections;
    // Slots beyond the listed members stay null, as do those of absent members, so gaps keep their
    // place.
    std::array<path::Channel*, 8> slots{};
    path::MetaConnection bundle;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
        const auto& m = c.members[i];
        if (!m.present) {
            bundle.members.push_back(nullptr);
            continue;
        }
        auto& ch = *channels.emplace_back(std::make_unique<BaseChannel>());
        ch.available = m.available;
        ch.scanAvailable = m.scanAvailable;
        ch.SetSource(m.source);
        ch.inUseOwner = m.owner;
        ch.characteristicsIndex = m.characteristics;
        slots[i] = &ch;
        auto& x = *connections.emplace_back(std::make_unique<BaseConnection>(1));
        // Ownership is the one answer compared between the two bundle kinds, so the connection
        // needs no other field.
        x.inUseOwner = m.owner;
        bundle.members.push_back(&x);
    }
    path::MetaChannel meta(slots);
    EXPECT_EQ(meta.IsAvailable(), c.available);
    EXPECT_EQ(meta.IsScanAvailable(), c.scanAvailable);
    EXPECT_EQ(meta.IsInUse(), c.inUse);
    EXPECT_EQ(meta.IsSource(), c.source);
    EXPECT_EQ(meta.GetInUseOwner(), c.owner);
    EXPECT_EQ(meta.GetWireMode(), c.wireMode);
    EXPECT_EQ(meta.GetCharacteristicsIndex(), c.characteristics);
    EXPECT_EQ(bundle.IsInUse(), c.inUse);
    EXPECT_EQ(bundle.GetInUseOwner(), c.owner);
}

// Available and scan-available need all members to agree, while source and in-use need just one.
// The owner is the largest mark, so -4 and 3 give 3. The wire mode equals the number of members
// present: three slots with one empty give 2. Characteristics come from the first member that has
// any, in slot order, so 6 wins over the smaller 2. With no members the bundle counts as available
// and free, and its owner is the lowest integer.
INSTANTIATE_TEST_SUITE_P(
    Members, MetaAggregationTest,
    ::testing::Values(
        MetaCase{"AllFree", {{true}, {true}, {true}}, true, true, false, false, 0, 3, -1},
        MetaCase{"OneConfigurationMember", {{true}, {true, false}}, false, true, false, false, 0, 2, -1},
        MetaCase{"OneScanConfigurationMember",
                 {{true}, {false}, {true, true, false}},
                 true,
                 false,
                 false,
                 false,
                 0,
                 2,
                 -1},
        MetaCase{"AnySource", {{true}, {true, true, true, true}}, true, true, false, true, 0, 2, -1},
        MetaCase{"AnyInUseLargestOwner",
                 {{true, true, true, false, -4}, {true, true, true, false, 3}},
                 true,
                 true,
                 true,
                 false,
                 3,
                 2,
                 -1},
        MetaCase{"FirstCharacteristicsInSlotOrder",
                 {{true}, {false}, {true, true, true, false, 0, 6}, {true, true, true, false, 0, 2}},
                 true,
                 true,
                 false,
                 false,
                 0,
                 3,
                 6},
        MetaCase{"NoMembers", {}, true, true, false, false, kNoOwner, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MetaAggregationTest, FlagWritesReachEveryMember) {
    BaseChannel h("h"), l("l");
    // The trailing argument marks the bundle as current-only, which is read back below. The six
    // null slots must be skipped by each write.
    path::MetaChannel meta({&h, &l, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, true);
    meta.SetAvailable(true);
    meta.SetSource(true);
    meta.SetInUse(4, true);
    EXPECT_TRUE(h.available && l.available && h.IsSource() && l.IsSource());
    EXPECT_EQ(h.inUseOwner, 4);
    EXPECT_EQ(l.inUseOwner, 4);
    EXPECT_TRUE(meta.IsCurrentOnly());
    meta.SetInUse(4, false);
    // The release reached both members: a mark of 4 left on either would be the largest and show
    // up here.
    EXPECT_EQ(meta.GetInUseOwner(), 0);
}

TEST(MetaAggregationTest, ModuleIndexIsSharedOrMinusOne) {
    BaseConnection a(1), b(1);
    path::MetaConnection bundle;
    // With no members there is no module to share, so the answer is -1.
    EXPECT_EQ(bundle.GetModuleIndex(), -1);
    a.moduleIndex = 2;
    b.moduleIndex = 2;
    // The null slot does not count as a disagreement.
    bundle.members = {&a, nullptr, &b};
    EXPECT_EQ(bundle.GetModuleIndex(), 2);
    b.moduleIndex = 3;
    EXPECT_EQ(bundle.GetModuleIndex(), -1);
    // A member without a module disagrees with one in module 2, so the valid index is not passed
    // on.
    b.moduleIndex = -1;
    EXPECT_EQ(bundle.GetModuleIndex(), -1);
}

// The positions a ganged partner allows: same coil, same polarity.
TEST(GangedPositionTest, MatchAndNeedForCheck) {
    auto single = element({{4, true}});
    auto twin = element({{4, true}});
    auto inverted = element({{4, false}});
    // The selector drives coil 4 from two positions of opposite polarity, so matching by coil
    // alone could not tell position 1 from position 2.
    auto selector = element({{6, true}, {4, true}, {4, false}});
    for (auto* x : {single.get(), twin.get(), inverted.get(), selector.get()})
        for (auto* p : {single.get(), twin.get(), inverted.get(), selector.get()})
            x->partners.push_back(p);

    // The arguments are a partner and one of the partner's positions; the result is the selector's
    // own position that goes with it, or -1 for none.
    EXPECT_EQ(selector->MatchPartnerPosition(single.get(), 0), 1);
    EXPECT_EQ(selector->MatchPartnerPosition(inverted.get(), 0), 2);
    EXPECT_EQ(single->MatchPartnerPosition(selector.get(), 0), -1); // coil 6: no own position
    EXPECT_EQ(single->MatchPartnerPosition(selector.get(), 3), -1); // beyond the partner's positions
    // This connection is in nobody's partner list, and asking about it gives -1 rather than an
    // error.
    BaseConnection stranger(1);
    EXPECT_EQ(selector->MatchPartnerPosition(&stranger, 0), -1);

    EXPECT_TRUE(selector->NeedsPositionCheck());
    EXPECT_TRUE(single->NeedsPositionCheck()); // its gang holds a multi-position partner
    auto a = element({{4, true}});
    auto b = element({{4, true}});
    a->partners = {a.get(), b.get()};
    b->partners = {a.get(), b.get()};
    EXPECT_FALSE(a->NeedsPositionCheck()); // every partner agrees: nothing to check
    // The polarity is changed after the first answer, and the second one must follow it, so the
    // result cannot be a value stored on the first call.
    b->activeHigh[0] = false;
    EXPECT_TRUE(a->NeedsPositionCheck());
    // With no partners and a single position there is nothing that could disagree.
    EXPECT_FALSE(element({{4, true}})->NeedsPositionCheck());
}

TEST(ChannelConnectionsTest, AttachKeepsCreationOrderOnceEach) {
    BaseChannel ch("c");
    // The three are created in this order but attached in another, with one attached twice.
    auto first = std::make_unique<BaseConnection>(1);
    auto second = std::make_unique<BaseConnection>(1);
    auto third = std::make_unique<BaseConnection>(1);
    ch.AddConnection(third.get());
    ch.AddConnection(first.get());
    ch.AddConnection(third.get());
    ch.AddConnection(second.get());
    EXPECT_EQ(ch.GetConnectionCount(), 0); // not visible until committed
    // Committing makes the attached connections visible, in creation order and without the
    // duplicate. Passing true also saves the list as the state that ResetState returns to.
    ch.CommitConnections(true);
    using List = std::vector<path::AbstractConnection*>;
    EXPECT_EQ(ch.GetConnections(), (List{first.get(), second.get(), third.get()}));

    // An external connection committed without save is dropped again by ResetState.
    auto external = std::make_unique<BaseConnection>(1);
    ch.AddConnection(external.get());
    ch.CommitConnections(false);
    EXPECT_EQ(ch.GetConnections(), (List{first.get(), second.get(), third.get(), external.get()}));
    // The last entry moves into the gap instead of the others shifting up, so removing the first
    // puts the external connection in front. Code that walks the list must not rely on its order
    // after a removal.
    ch.RemoveConnection(first.get());
    EXPECT_EQ(ch.GetConnections(), (List{external.get(), second.get(), third.get()}));
    BaseConnection unlisted(1);
    // Removing a connection that is not listed changes nothing.
    ch.RemoveConnection(&unlisted);
    EXPECT_EQ(ch.GetConnectionCount(), 3);
    ch.ResetState();
    // The saved list comes back whole: the removed connection returns and the order is restored,
    // besides the external one going.
    EXPECT_EQ(ch.GetConnections(), (List{first.get(), second.get(), third.get()}));
}

TEST(ChannelConnectionsTest, ResetStateRestoresConfiguredFlags) {
    BaseChannel ch("c");
    // The saved fields hold the configured values; the setters below change just the current ones,
    // so a reset has something to return to.
    ch.savedAvailable = true;
    ch.savedSource = true;
    ch.SetAvailable(false);
    ch.SetSource(false);
    ch.SetInUse(3, true);
    ch.ResetState();
    EXPECT_TRUE(ch.IsAvailable());
    EXPECT_TRUE(ch.IsSource());
    EXPECT_EQ(ch.GetInUseOwner(), 0);

    BaseConnection x(2);
    x.inUseOwner = 3;
    // These are left over from a search and a made path. After the reset the link is -1 and the
    // visited mark no longer matches generation 9, so an old search cannot be taken for a current
    // one.
    x.endpointLinkIndex = 1;
    x.commonVisited = 9;
    x.ResetState();
    EXPECT_EQ(x.inUseOwner, 0);
    EXPECT_EQ(x.endpointLinkIndex, -1);
    EXPECT_FALSE(x.IsCommonVisited(9));
}

// Two member lists given as small numbers, and the comparison result expected for them.
struct CompareCase {
    std::vector<int> first; // member ids, 0 for an empty slot
    std::vector<int> second;
    int expected;
};

class CompareDefinitionListsTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareDefinitionListsTest, Compares) {
    // The objects are all alike, so the comparison has to go by address. Ids start at 1 to leave 0
    // for the empty slot, hence the shift by one below.
    BaseChannel pool[4];
    auto slots = [&](const std::vector<int>& ids) {
        std::vector<path::Channel*> s;
        for (int id : ids)
            s.push_back(id ? &pool[id - 1] : nullptr);
        return s;
    };
    auto a = slots(GetParam().first);
    auto b = slots(GetParam().second);
    EXPECT_EQ(path::compareDefinitionLists(a.data(), static_cast<int>(a.size()), b.data(),
                                           static_cast<int>(b.size())),
              GetParam().expected);
}

// The result is the number of slots that hold different members: {1, 2} against {3, 2} gives 1.
// Lists of different length give -1, and so does a slot that is empty in just one of them. Slots
// empty in both count as equal, so {1, 2, 0} against {3, 4, 0} gives 2, and two empty lists give
// 0.
INSTANTIATE_TEST_SUITE_P(Lists, CompareDefinitionListsTest,
                         ::testing::Values(CompareCase{{1, 2}, {3, 2}, 1}, CompareCase{{1, 2}, {1, 2}, 0},
                                           CompareCase{{1, 2}, {1}, -1}, CompareCase{{1, 2, 0}, {3, 4, 0}, 2},
                                           CompareCase{{1, 0, 2}, {1, 3, 2}, -1}, CompareCase{{}, {}, 0}));

} // namespace
