/*
 * Checks the reply cache and the path handling of the client around it. CacheNode is a tree keyed
 * by path components; it stores encoded bodies and decodes them on lookup, and storing or
 * invalidating a path affects the entries below it. The client tests cover resolving invalidation
 * items against a request path, deriving queue keys and expanding address groups. The last test
 * fixes how transfer exceptions word their codes.
 */
#include "link/http/CacheNode.h"

#include <gtest/gtest.h>

#include "emulator/HttpCodec.h"
#include "link/http/Client.h"

using jboe::CacheNode;
using jboe::Object;

namespace {

// Tells whether a lookup succeeds; the decoded value is thrown away.
bool cached(const CacheNode& cache, const std::string& path) {
    Object target;
    return cache.lookup(path, target);
}

} // namespace

// A run of slashes counts as one separator, and leading ones add nothing. A trailing slash adds an
// empty last component, which keeps "h/card/" apart from "h/card" as an entry.
TEST(CacheNodeTest, ComponentsSkipSlashRunsAndEndInAnEmptyChild) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(CacheNode::components("h/card/1/x"), (Parts{"h", "card", "1", "x"}));
    EXPECT_EQ(CacheNode::components("//h//card/"), (Parts{"h", "card", ""}));
    EXPECT_EQ(CacheNode::components(""), Parts{});
}

TEST(CacheNodeTest, LookupDecodesTheStoredBody) {
    CacheNode cache;
    const Object value(42);
    cache.store("h/card/1/common/serial", emulator::encodeJboe(value));
    Object target;
    ASSERT_TRUE(cache.lookup("h/card/1/common/serial", target));
    EXPECT_EQ(target, value);
    EXPECT_FALSE(cached(cache, "h/card/1/common/other"));
}

// Storing "x/y" creates the node "x" without a body. A lookup of "x" must report a miss and leave
// the caller's object alone.
TEST(CacheNodeTest, NodeOnTheWayToADeeperEntryIsNoAnswer) {
    CacheNode cache;
    cache.store("h/card/1/x/y", emulator::encodeJboe(Object(1)));
    Object target("untouched");
    EXPECT_FALSE(cache.lookup("h/card/1/x", target));
    EXPECT_EQ(target, Object("untouched"));
}

TEST(CacheNodeTest, StoringAPathDropsEverythingBelowIt) {
    CacheNode cache;
    cache.store("h/card/1/x/y", emulator::encodeJboe(Object(1)));
    cache.store("h/card/1/x", emulator::encodeJboe(Object(2)));
    EXPECT_FALSE(cached(cache, "h/card/1/x/y"));
    EXPECT_TRUE(cached(cache, "h/card/1/x"));
}

TEST(CacheNodeTest, InvalidateRemovesSubtreesAndExpandsStars) {
    const std::vector<std::string> paths{"h/card/1/switch/x", "h/card/1/switch/y/state",
                                         "h/card/1/switch/y/z", "h/card/1/common/"};
    struct Case {
        std::string path;
        std::set<std::string> kept;
    };
    const std::vector<Case> cases{
        {"h/card/1/switch/*", {"h/card/1/common/"}},
        {"h/card/1/switch/*/state", {"h/card/1/switch/x", "h/card/1/switch/y/z", "h/card/1/common/"}},
        {"h/card/1/switch/y", {"h/card/1/switch/x", "h/card/1/common/"}},
        {"h/card/1/common/", {"h/card/1/switch/x", "h/card/1/switch/y/state", "h/card/1/switch/y/z"}},
        {"h/card/2/*", {paths.begin(), paths.end()}},
    };
    for (const auto& c : cases) {
        // Invalidating alters the tree, so each case starts from a freshly filled cache.
        CacheNode cache;
        for (const auto& p : paths)
            cache.store(p, emulator::encodeJboe(Object(p)));
        cache.invalidate(c.path);
        for (const auto& p : paths)
            EXPECT_EQ(cached(cache, p), c.kept.count(p) == 1) << c.path << " / " << p;
    }
}

TEST(CacheNodeTest, ClearEmptiesEverything) {
    CacheNode cache;
    cache.store("h/a", emulator::encodeJboe(Object(1)));
    cache.clear();
    EXPECT_TRUE(cache.empty());
}

// An item replaces the last component of the request path, so it starts from "host/card/3/switch".
// Each ".." climbs one level but stops at the host: five of them from there still give "host". A
// leading slash starts again right below the host, and a trailing slash is kept.
TEST(ClientPathTest, ResolvesInvalidationItemsAgainstTheRequestPath) {
    const std::string request = "host/card/3/switch/coil_states";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"relay_states", "host/card/3/switch/relay_states"},
        {"../*", "host/card/3/*"},
        {"/card/3/common/", "host/card/3/common/"},
        {"./a//b", "host/card/3/switch/a/b"},
        {"../../../../..", "host"},
        {"/", "host/"},
    };
    for (const auto& [item, resolved] : cases)
        EXPECT_EQ(jboe::Client::resolvePath(request, item), resolved) << item;
}

// With "/card/" in the path, the key ends before the next slash after the card name, or at the end
// of the path. Without it, the expected keys match a cut at the first slash from index 5 on:
// "hostname/other/x" is cut at index 8, and "abc/d/e" at index 5, past the slash at index 3.
TEST(ClientPathTest, QueueKeyIsTheHostAndCardName) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"127.0.0.1:80/card/slot1_2/switch/x", "127.0.0.1:80/card/slot1_2"},
        {"host/card/slot1_2", "host/card/slot1_2"},
        {"host/card/", "host/card/"},
        {"hostname/other/x", "hostname"},
        {"abc/d/e", "abc/d"},
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ(jboe::Client::queueKey(path), key) << path;
}

// Groups are numbered from 0 in the order they are registered, and an empty group takes a number
// too. Expansion runs through the prefixes for one suffix before going to the next, so callers can
// rely on P/k1, Q/k1, P/k2, Q/k2. The matching form keeps only prefixes that contain the given
// card name.
TEST(ClientAddressGroupTest, ExpandsSuffixMajorAndRefusesUnknownGroups) {
    jboe::Client client;
    EXPECT_EQ(client.registerAddressGroup({"P/", "Q/"}), 0);
    EXPECT_EQ(client.registerAddressGroup({"h/card/slot1_2/", "h/card/slot1_3/"}), 1);
    EXPECT_EQ(client.registerAddressGroup({}), 2);

    jboe::Client::Paths out;
    client.expandAddressGroup(0, {"k1", "k2"}, out);
    EXPECT_EQ(out, (jboe::Client::Paths{"P/k1", "Q/k1", "P/k2", "Q/k2"}));
    out.clear();
    client.expandAddressGroupMatching(1, "slot1_3", {"serial"}, out);
    EXPECT_EQ(out, jboe::Client::Paths{"h/card/slot1_3/serial"});

    // Three groups are registered, so 3 is the first index past the end. The refused index is also
    // the exception's only code.
    for (int index : {5, -1, 3}) {
        try {
            client.expandAddressGroup(index, {"k"}, out);
            FAIL() << index;
        } catch (const jboe::BadTransfer& e) {
            EXPECT_EQ(e.codes(), std::set<int>{index});
            EXPECT_EQ(std::string(e.what()), "invalid address group (" + std::to_string(index) + ")");
        }
    }
    // A reset forgets the groups, so index 0, valid until now, is refused.
    client.reset();
    EXPECT_THROW(client.addressGroup(0), jboe::BadTransfer);
}

TEST(TransferExceptionTest, MessagesListTheirCodes) {
    EXPECT_STREQ(jboe::BadTransfer("failed to add connection handle", 7).what(),
                 "failed to add connection handle (7)");
    // The codes are held in a set, so they are listed in ascending order whatever order they were
    // given in: 404, 28 prints as 28, 404. Without codes there are no brackets.
    EXPECT_STREQ(jboe::BadTransfer("error during transfer", std::set<int>{404, 28}).what(),
                 "error during transfer (28, 404)");
    EXPECT_STREQ(jboe::CheckTransfer("warning during transfer", {}).what(), "warning during transfer");
    const jboe::BadTransfer copy = jboe::EmptyTransfer("empty arguments");
    EXPECT_STREQ(copy.what(), "empty arguments");
    EXPECT_TRUE(copy.codes().empty());
}
