/*
 * Checks the client's reply cache end to end by counting the requests that reach an emulated card.
 * A read goes through the client, and the server's log then tells whether the card was asked or
 * the cache answered. The tests cover switching caching on and off, writes, which replies are
 * kept, and the header by which a reply names cached paths to drop. Caching is switched on by the
 * fixture, so each test starts with it on and an empty cache.
 */
#include <gtest/gtest.h>

#include "emulator/HttpCodec.h"
#include "link/http/ClientEmulatorFixture.h"

using emulator::HttpBodyKind;
using emulator::HttpScript;
using jboe::Object;

class ClientCacheEmulatorTest : public ClientEmulatorFixture {
protected:
    ClientCacheEmulatorTest() { client.setCaching(true); }

    // Reads one object of slot1_2 into a fresh result list. Exceptions from the transfer pass
    // through, which the failure test relies on.
    Object read(const std::string& objectPath) {
        jboe::Client::Objects results;
        client.get({path("slot1_2", objectPath)}, results);
        return results[0];
    }
    // Counts GET requests only, so a put to the same path does not change the number.
    long reads(const std::string& objectPath) const { return seen(target("slot1_2", objectPath)); }
};

// The count goes 1 for two reads with caching on, 2 after the cache was emptied, and 4 once two
// more reads run with caching off.
TEST_F(ClientCacheEmulatorTest, RepeatedReadIsAnsweredFromTheCacheOnlyWhileCachingIsOn) {
    server.card("slot1_2").setValue("common/serial", Object("SN1"));
    EXPECT_EQ(read("common/serial"), Object("SN1"));
    EXPECT_EQ(read("common/serial"), Object("SN1"));
    EXPECT_EQ(reads("common/serial"), 1);

    client.setCaching(false);
    client.setCaching(true); // switching off emptied the cache
    read("common/serial");
    EXPECT_EQ(reads("common/serial"), 2);

    client.setCaching(false);
    read("common/serial");
    read("common/serial");
    EXPECT_EQ(reads("common/serial"), 4);
}

TEST_F(ClientCacheEmulatorTest, AWriteAlwaysReachesTheCardAndDropsTheCachedReply) {
    server.card("slot1_2").setValue("v", Object(1));
    read("v");
    // The write itself is not counted, so the second request is the read after it, which finds its
    // cached reply gone.
    client.put({path("slot1_2", "v")}, {Object(2)});
    EXPECT_EQ(read("v"), Object(2));
    EXPECT_EQ(reads("v"), 2);
}

TEST_F(ClientCacheEmulatorTest, ANewerReplyReplacesEverythingCachedBelowItsPath) {
    server.card("slot1_2").setValue("x/y", Object(1));
    server.card("slot1_2").setValue("x", Object(2));
    // Storing the reply for "x" removes the node "x/y" below it, so the third read must ask the
    // card again.
    read("x/y");
    read("x");
    read("x/y");
    EXPECT_EQ(reads("x/y"), 2);
}

TEST_F(ClientCacheEmulatorTest, OnlyBodiesOfAtMost512BytesAreKept) {
    // The encoding adds 4 bytes to these strings: 508 characters make 512 bytes, the largest body
    // kept, and 509 make 513, one too many.
    const Object fits(std::string(508, 'a'));
    const Object tooLong(std::string(509, 'a'));
    ASSERT_EQ(emulator::encodeJboe(fits).size(), 512u);
    ASSERT_EQ(emulator::encodeJboe(tooLong).size(), 513u);
    server.card("slot1_2").setValue("fits", fits);
    server.card("slot1_2").setValue("long", tooLong);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read("fits"), fits);
        EXPECT_EQ(read("long"), tooLong);
    }
    EXPECT_EQ(reads("fits"), 1);
    EXPECT_EQ(reads("long"), 2);
}

// The first reply is held back by its header, the second because its body is plain text. The text
// still reaches the caller as a string object.
TEST_F(ClientCacheEmulatorTest, RepliesMarkedNoCacheOrTextAreNeverKept) {
    HttpScript noCache;
    noCache.headers = {{"Cache-Control", "no-cache, no-store"}};
    server.card("slot1_2").setValue("live", Object(1));
    server.script(target("slot1_2", "live"), noCache);
    HttpScript text;
    text.status = 200;
    text.kind = HttpBodyKind::text;
    text.rawBody = "hello";
    server.script(target("slot1_2", "text"), text);
    for (int i = 0; i < 2; ++i) {
        read("live");
        EXPECT_EQ(read("text"), Object("hello"));
    }
    EXPECT_EQ(reads("live"), 2);
    EXPECT_EQ(reads("text"), 2);
}

TEST_F(ClientCacheEmulatorTest, EmptyReplyIsNotAnAnswer) {
    server.script(target("slot1_2", "e"), HttpScript::replying(200, HttpBodyKind::jboe, ""));
    read("e");
    read("e");
    EXPECT_EQ(reads("e"), 2);
}

// A reply that carries no value is stored like a value: the repeated read asks the card nothing
// and, like the card's own answer, leaves the target as it was.
TEST_F(ClientCacheEmulatorTest, ReplyWithoutContentIsKeptLikeAValue) {
    server.script(target("slot1_2", "n"), HttpScript::replying(204, HttpBodyKind::none, ""));
    jboe::Client::Objects results{Object("before")};
    // The first read reports the missing content as a CheckTransfer. The repeat is answered from
    // the cache and does not throw, so the warning appears only when the card was really asked.
    EXPECT_THROW(client.get({path("slot1_2", "n")}, results), jboe::CheckTransfer);
    EXPECT_EQ(results[0], Object("before"));
    EXPECT_NO_THROW(client.get({path("slot1_2", "n")}, results));
    EXPECT_EQ(results[0], Object("before"));
    EXPECT_EQ(reads("n"), 1);
}

// Which cached paths a card drops by naming them in "X-Cache-Invalidate" of the reply to switch/x.
struct Invalidation {
    const char* name;
    std::string header;
    std::set<std::string> dropped;
};

// The fixture already derives from the gtest base class, so the parameter comes in through
// WithParamInterface.
class ClientInvalidationEmulatorTest : public ClientCacheEmulatorTest,
                                       public ::testing::WithParamInterface<Invalidation> {};

// Each path is read once to fill the cache. Reading switch/x then delivers the header, and a
// second read of each path costs a new request only if its entry was dropped: 2 for those, 1 for
// the others.
TEST_P(ClientInvalidationEmulatorTest, DropsExactlyTheNamedEntries) {
    const std::vector<std::string> cached{"switch/a", "switch/b", "switch/deep/state", "common/serial",
                                          "common/"};
    for (const auto& objectPath : cached) {
        server.card("slot1_2").setValue(objectPath, Object(objectPath));
        read(objectPath);
    }
    server.card("slot1_2").setValue("switch/x", Object(0));
    HttpScript invalidating;
    invalidating.headers = {{"X-Cache-Invalidate", GetParam().header}};
    server.script(target("slot1_2", "switch/x"), invalidating);
    read("switch/x");

    for (const auto& objectPath : cached) {
        EXPECT_EQ(read(objectPath), Object(objectPath));
        EXPECT_EQ(reads(objectPath), GetParam().dropped.count(objectPath) ? 2 : 1) << objectPath;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, ClientInvalidationEmulatorTest,
    ::testing::Values(Invalidation{"Sibling", "a", {"switch/a"}}, Invalidation{"Dotted", "./a", {"switch/a"}},
                      Invalidation{"BlanksAndEmptyItem", " a , ,b ", {"switch/a", "switch/b"}},
                      Invalidation{"EveryChild", "*", {"switch/a", "switch/b", "switch/deep/state"}},
                      Invalidation{"GrandChildOfEvery", "*/state", {"switch/deep/state"}},
                      Invalidation{"ParentsChildren",
                                   "../*",
                                   {"switch/a", "switch/b", "switch/deep/state", "common/serial", "common/"}},
                      Invalidation{"UpAndDown", "../common/serial", {"common/serial"}},
                      Invalidation{"FromTheHost", "/card/slot1_2/common/", {"common/"}},
                      Invalidation{"Unknown", "nothing/here", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The header is obeyed even on a reply with status 500. The read throws, yet "switch/a" is already
// gone from the cache and has to be fetched a second time.
TEST_F(ClientCacheEmulatorTest, InvalidationAppliesEvenWhenTheTransferFailed) {
    server.card("slot1_2").setValue("switch/a", Object(1));
    read("switch/a");
    HttpScript failing;
    failing.status = 500;
    failing.headers = {{"X-Cache-Invalidate", "a"}};
    server.script(target("slot1_2", "switch/x"), failing);
    EXPECT_THROW(read("switch/x"), jboe::BadTransfer);
    read("switch/a");
    EXPECT_EQ(reads("switch/a"), 2);
}
