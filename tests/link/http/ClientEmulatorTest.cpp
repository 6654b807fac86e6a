/*
 * Runs the HTTP client against an emulated card server and checks result order, list pairing,
 * error codes, body bounds, proxy handling and concurrency. A test typically stores card values or
 * scripts a reply, makes a client call, then compares the results, the exception's codes and the
 * server's request log. Scripts have to be in place before the call, since get and put return
 * after their transfers have ended. Log sizes and connection counts are compared as absolute
 * numbers, so an extra request in a test changes what it asserts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

#include "emulator/HttpCodec.h"
#include "link/http/ClientEmulatorFixture.h"
#include "support/ThreadCpu.h"

using emulator::HttpBodyKind;
using emulator::HttpScript;
using jboe::Object;
using namespace std::chrono_literals;

namespace {

// Mixes an integer, a real and a string under string and index keys, so a round trip that loses a
// type or a level compares unequal.
Object sampleTree() {
    Object tree;
    tree["id"] = Object(7);
    tree["list"][0] = Object(0.5);
    tree["list"][1] = Object("text");
    return tree;
}

HttpScript slow(std::chrono::milliseconds delay) {
    HttpScript script;
    script.delay = delay;
    return script;
}

HttpScript replying(int status, HttpBodyKind kind, std::string body) {
    return HttpScript::replying(status, kind, std::move(body));
}

// HTTP field names are case-insensitive, so they are compared in one case. The cast to unsigned
// char is needed because std::tolower is undefined for a negative char.
std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Returns a copy of the BadTransfer that the call throws, so its text, codes and failed requests
// can be checked in one expression. Other exception types pass through. If nothing is thrown, a
// failure is recorded without ending the test, and the caller still gets an object to inspect.
template <typename Call> jboe::BadTransfer failureOf(Call call) {
    try {
        call();
    } catch (const jboe::BadTransfer& e) {
        return e;
    }
    ADD_FAILURE() << "no transfer exception";
    return jboe::BadTransfer("none");
}

} // namespace

class ClientEmulatorTest : public ClientEmulatorFixture {};

TEST_F(ClientEmulatorTest, PutThenGetCarriesTheValueBothWays) {
    const Object value = sampleTree();
    client.put({path("slot1_2", "switch/coil_states")}, {value});
    EXPECT_EQ(server.card("slot1_2").value("switch/coil_states"), value);

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_TRUE(log[0].chunked) << "a write announces no length";
    EXPECT_EQ(log[0].body, value);
    // No "Expect: 100-continue": the body follows at once instead of after a wait for an answer
    // that cards never give.
    std::map<std::string, std::string> headers;
    for (const auto& [name, text] : log[0].headers)
        headers[lowerCase(name)] = text;
    EXPECT_EQ(headers.count("expect"), 0u);
    EXPECT_EQ(headers["content-type"], "application/jboe");
    EXPECT_EQ(headers["accept"], "application/jboe,text/*");
    EXPECT_EQ(headers["transfer-encoding"], "chunked");
    EXPECT_EQ(headers.count("content-length"), 0u);

    // An empty list needs no sizing by the caller: get makes it one result per path.
    jboe::Client::Objects results;
    client.get({path("slot1_2", "switch/coil_states")}, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], value);
}

// The first path has the longest delay, 60 ms, the second 30 ms and the third none, so replies
// tend to finish in the reverse of the order expected in the results.
TEST_F(ClientEmulatorTest, RepliesLandInPathOrderWhateverOrderTheyArrive) {
    server.card("slot1_2").setValue("a", Object("A"));
    server.card("slot1_3").setValue("b", Object("B"));
    server.card("slot1_3").setValue("c", Object("C"));
    server.script(target("slot1_2", "a"), slow(60ms));
    server.script(target("slot1_3", "b"), slow(30ms));

    jboe::Client::Objects results;
    client.get({path("slot1_2", "a"), path("slot1_3", "b"), path("slot1_3", "c")}, results);
    EXPECT_EQ(results, (jboe::Client::Objects{Object("A"), Object("B"), Object("C")}));
}

// A results list that is not empty must be a whole multiple of the paths. Three results for two
// paths are refused before a request goes out. Four give two per path, so path i fills results 2i
// and 2i + 1, hence 1, 1, 2, 2, each from a request of its own.
TEST_F(ClientEmulatorTest, ReadsPairPathsWithResultsByMultiples) {
    server.card("slot1_2").setValue("a", Object(1));
    server.card("slot1_2").setValue("b", Object(2));
    const jboe::Client::Paths paths{path("slot1_2", "a"), path("slot1_2", "b")};

    jboe::Client::Objects three(3);
    const auto mismatch = failureOf([&] { client.get(paths, three); });
    EXPECT_STREQ(mismatch.what(), "mismatched argument sizes");
    EXPECT_TRUE(server.requests().empty());

    jboe::Client::Objects four(4);
    client.get(paths, four);
    EXPECT_EQ(four, (jboe::Client::Objects{Object(1), Object(1), Object(2), Object(2)}));
    EXPECT_EQ(seen(target("slot1_2", "a")), 2);
}

// Here either list may be the longer one. Four paths and two values give each value to two
// neighbouring paths, so 10 goes to p0 and p1 and 20 to p2 and p3; one path with two values is
// written twice. Three against two divides neither way and is refused.
TEST_F(ClientEmulatorTest, WritesPairPathsWithValuesByMultiples) {
    const jboe::Client::Paths four{path("slot1_2", "p0"), path("slot1_2", "p1"), path("slot1_3", "p2"),
                                   path("slot1_3", "p3")};
    client.put(four, {Object(10), Object(20)});
    EXPECT_EQ(server.card("slot1_2").value("p0"), Object(10));
    EXPECT_EQ(server.card("slot1_2").value("p1"), Object(10));
    EXPECT_EQ(server.card("slot1_3").value("p2"), Object(20));
    EXPECT_EQ(server.card("slot1_3").value("p3"), Object(20));

    const jboe::Client::Paths three(four.begin(), four.end() - 1);
    EXPECT_STREQ(failureOf([&] {
                     client.put(three, {Object(1), Object(2)});
                 }).what(),
                 "mismatched argument sizes");

    client.put({path("slot1_2", "twice")}, {Object(1), Object(2)});
    EXPECT_EQ(seen(target("slot1_2", "twice"), "PUT"), 2);

    client.putAll({path("slot1_2", "x"), path("slot1_3", "x")}, Object());
    // A default Object is undefined and travels as the single byte 0x7e, so raw bodies are
    // compared. The earlier writes drop out because their targets do not end in /x.
    int undefinedWrites = 0;
    for (const auto& entry : server.requests())
        undefinedWrites += entry.target.ends_with("/x") && entry.rawBody == "\x7e";
    EXPECT_EQ(undefinedWrites, 2);
}

TEST_F(ClientEmulatorTest, EmptyArgumentListsAreRefusedBeforeAnyTransfer) {
    jboe::Client::Objects results;
    EXPECT_THROW(client.get({}, results), jboe::EmptyTransfer);
    EXPECT_THROW(client.put({}, {Object(1)}), jboe::EmptyTransfer);
    EXPECT_THROW(client.put({path("slot1_2", "a")}, {}), jboe::EmptyTransfer);
    EXPECT_THROW(client.putAll({}, Object(1)), jboe::EmptyTransfer);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientEmulatorTest, NotFoundAmongReadsRaisesAfterAllOfThemCompleted) {
    server.card("slot1_2").setValue("a", Object(1));
    server.card("slot1_3").setValue("c", Object(3));
    // The 404 arrives while this read is still waiting, so results[2] can be filled only if the
    // client goes on driving transfers already started. All three start at once, as no card has
    // more than two of them.
    server.script(target("slot1_3", "c"), slow(50ms));

    jboe::Client::Objects results;
    const auto error = failureOf([&] {
        client.get({path("slot1_2", "a"), path("slot1_2", "missing"), path("slot1_3", "c")}, results);
    });
    EXPECT_STREQ(error.what(), "error during transfer (404)");
    EXPECT_EQ(error.codes(), std::set<int>{404});
    ASSERT_EQ(error.failedRequests().size(), 1u) << "the failed read alone, with its own code";
    EXPECT_EQ(error.failedRequests()[0].path, path("slot1_2", "missing"));
    EXPECT_EQ(error.failedRequests()[0].code, 404);
    EXPECT_EQ(results[0], Object(1));
    EXPECT_EQ(results[2], Object(3)) << "the slow read completed before the run raised";
}

TEST_F(ClientEmulatorTest, StatusBelow400OtherThan200IsAWarning) {
    server.script(target("slot1_2", "a"), replying(204, HttpBodyKind::none, ""));
    jboe::Client::Objects results{Object("kept")};
    try {
        client.get({path("slot1_2", "a")}, results);
        FAIL() << "no warning";
    } catch (const jboe::CheckTransfer& warning) {
        EXPECT_STREQ(warning.what(), "warning during transfer (204)");
        EXPECT_EQ(warning.codes(), std::set<int>{204});
    }
    EXPECT_EQ(results[0], Object("kept"));
}

TEST_F(ClientEmulatorTest, TextReplyBecomesAString) {
    server.script(target("slot1_2", "log"), replying(200, HttpBodyKind::text, "line one\nline two"));
    jboe::Client::Objects results;
    client.get({path("slot1_2", "log")}, results);
    EXPECT_EQ(results[0], Object("line one\nline two"));
}

// Bodies the client must refuse, with the code the failed transfer reports.
struct RefusedBody {
    // Becomes the last part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    HttpBodyKind kind;
    std::string body;
    int code;
};

class ClientRefusedBodyEmulatorTest : public ClientEmulatorFixture,
                                      public ::testing::WithParamInterface<RefusedBody> {};

// Caching is switched on so that a wrongly stored reply would answer the second round. Both rounds
// must fail with the same code, and the server must have seen two requests.
TEST_P(ClientRefusedBodyEmulatorTest, FailsTheTransferAndIsNeverCached) {
    client.setCaching(true);
    server.script(target("slot1_2", "v"), replying(200, GetParam().kind, GetParam().body));
    for (int round = 0; round < 2; ++round) {
        jboe::Client::Objects results;
        const auto error = failureOf([&] { client.get({path("slot1_2", "v")}, results); });
        EXPECT_EQ(error.codes(), std::set<int>{GetParam().code});
    }
    EXPECT_EQ(seen(target("slot1_2", "v")), 2);
}

// Namespace-scope objects of one file are initialised in order of definition, so this stays above
// the instantiation that builds bodies from it.
const std::string seven = emulator::encodeJboe(Object(7));

// Bodies with bytes the client will not take end with 23, libcurl's write error; those that merely
// stop before the value is complete end with 18, its partial-file error. An integer has an
// eight-byte payload after its tag, so its first seven bytes are too few. In EndlessArray the
// array itself counts as a value, so maxValues elements make maxValues + 1 and pass the bound
// before the missing end matters.
INSTANTIATE_TEST_SUITE_P(Bodies, ClientRefusedBodyEmulatorTest,
                         ::testing::Values(RefusedBody{"NoContentType", HttpBodyKind::none, seven, 23},
                                           RefusedBody{"Malformed", HttpBodyKind::jboe, "\x3d\x00", 23},
                                           RefusedBody{"TrailingByte", HttpBodyKind::jboe, seven + "~", 23},
                                           RefusedBody{"Truncated", HttpBodyKind::jboe, seven.substr(0, 7),
                                                       18},
                                           RefusedBody{"OpenArray", HttpBodyKind::jboe, "[?", 18},
                                           RefusedBody{"EndlessArray", HttpBodyKind::jboe,
                                                       "[" + std::string(jboe::Decoder::maxValues, '~'), 23}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientEmulatorTest, TextReplyBeyond16MiBFailsTheTransfer) {
    server.script(target("slot1_2", "log"),
                  replying(200, HttpBodyKind::text, std::string(jboe::Client::textLimit + 1, 't')));
    jboe::Client::Objects results;
    EXPECT_EQ(failureOf([&] { client.get({path("slot1_2", "log")}, results); }).codes(), std::set<int>{23});
}

TEST_F(ClientEmulatorTest, ReplyBeyond64MiBFailsTheTransfer) {
    // One endless string: a single value, so only the size bound can stop it.
    std::string body;
    // A string chunk that says more follows: the tag 0x22, a byte holding the length less one
    // (0xFF for 256), then the characters, 258 bytes together.
    const std::string chunk = "\x22\xFF" + std::string(256, 's');
    while (body.size() <= jboe::Client::replyLimit)
        body += chunk;
    body += "'\x00s";
    server.script(target("slot1_2", "v"), replying(200, HttpBodyKind::jboe, std::move(body)));
    // No time-out either: on a loaded machine it could end the long transfer first, so that only the
    // bound can fail it with a write error.
    client.setTransferTimeout(0);
    jboe::Client::Objects results;
    EXPECT_EQ(failureOf([&] { client.get({path("slot1_2", "v")}, results); }).codes(), std::set<int>{23});
}

TEST_F(ClientEmulatorTest, WaitForASlowReplySleeps) {
    server.card("slot1_2").setValue("v", Object(1));
    server.script(target("slot1_2", "v"), slow(300ms));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    jboe::Client::Objects results;
    client.get({path("slot1_2", "v")}, results);
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(results[0], Object(1));
    // Proves that the wait took place, with 10 ms of slack on the 300 ms delay; after an early
    // reply the CPU share below would mean little. For a wait of 0.3 s that share allows 30 ms.
    EXPECT_GE(wall, 0.29);
    EXPECT_LT(cpu, 0.1 * wall) << "the caller's thread spun while the card was busy";
}

// A machine with a proxy set for its other traffic: cards are still reached directly.
class ClientProxyEmulatorTest : public ClientEmulatorFixture,
                                public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // Copied into a string at once, since setenv may invalidate the pointer getenv returned.
        if (const char* previous = std::getenv(GetParam())) saved = previous;
        // Nothing listens there: a request that went to the proxy would fail.
        ::setenv(GetParam(), "http://127.0.0.1:9", 1);
    }
    // Puts the process environment back, because it outlives the test. A variable that was unset
    // before is removed, not left as an empty string.
    void TearDown() override {
        if (saved)
            ::setenv(GetParam(), saved->c_str(), 1);
        else
            ::unsetenv(GetParam());
    }
    // Empty when the variable was not set before the test.
    std::optional<std::string> saved;
};

TEST_P(ClientProxyEmulatorTest, CardsAreReachedDirectly) {
    server.card("slot1_2").setValue("v", Object(5));
    jboe::Client::Objects results;
    client.get({path("slot1_2", "v")}, results);
    EXPECT_EQ(results[0], Object(5));
    client.put({path("slot1_2", "v")}, {Object(6)});
    EXPECT_EQ(server.card("slot1_2").value("v"), Object(6));
}

// libcurl reads http_proxy in lower case only, but all_proxy in either case.
INSTANTIATE_TEST_SUITE_P(Variables, ClientProxyEmulatorTest,
                         ::testing::Values("http_proxy", "all_proxy", "ALL_PROXY"));

// The counterpart of the NoContentType case: a missing content type is refused when there is a
// body to interpret, not when the body is empty.
TEST_F(ClientEmulatorTest, ReplyWithoutContentTypeOrBodySucceeds) {
    server.script(target("slot1_2", "v"), replying(200, HttpBodyKind::none, ""));
    jboe::Client::Objects results;
    EXPECT_NO_THROW(client.get({path("slot1_2", "v")}, results));
}

// Two runs measure two limits. Five reads of one card, each held for 40 ms, may overlap only in
// pairs, so its peak is 2. Five reads of five cards, each held for 150 ms, must all be in flight
// together, so the server-wide peak is 5.
TEST_F(ClientEmulatorTest, AtMostTwoTransfersPerCardWhileCardsRunTogether) {
    std::vector<std::string> cards;
    jboe::Client::Paths oneCard;
    jboe::Client::Paths fiveCards;
    for (int i = 0; i < 5; ++i) {
        const auto name = "slot2_" + std::to_string(i);
        server.addCard(name).setValue("v", Object(i));
        server.script(target(name, "v"), slow(150ms));
        fiveCards.push_back(path(name, "v"));
        server.card("slot1_2").setValue("r" + std::to_string(i), Object(i));
        server.script(target("slot1_2", "r" + std::to_string(i)), slow(40ms));
        oneCard.push_back(path("slot1_2", "r" + std::to_string(i)));
    }
    jboe::Client::Objects results;
    client.get(oneCard, results);
    EXPECT_EQ(server.inFlight("slot1_2").max, 2);
    EXPECT_EQ(seen(target("slot1_2", "r4")), 1);

    const auto before = server.totalInFlight().max;
    results.clear();
    client.get(fiveCards, results);
    EXPECT_EQ(results, (jboe::Client::Objects{Object(0), Object(1), Object(2), Object(3), Object(4)}));
    EXPECT_EQ(server.totalInFlight().max, 5) << "was " << before << " before";
}

TEST_F(ClientEmulatorTest, ConnectionsAreKeptAliveAcrossRuns) {
    server.card("slot1_2").setValue("a", Object(1));
    for (int i = 0; i < 5; ++i) {
        jboe::Client::Objects results;
        client.get({path("slot1_2", "a")}, results);
    }
    EXPECT_EQ(server.connections(), 1);
}

// The server closes without sending a reply, which libcurl reports as CURLE_GOT_NOTHING. The codes
// of a failure can thus be libcurl results as well as HTTP statuses.
TEST_F(ClientEmulatorTest, DroppedConnectionFailsTheTransfer) {
    HttpScript drop;
    drop.dropConnection = true;
    server.script(target("slot1_2", "a"), drop);
    jboe::Client::Objects results;
    EXPECT_EQ(failureOf([&] { client.get({path("slot1_2", "a")}, results); }).codes(),
              std::set<int>{CURLE_GOT_NOTHING});
}

TEST_F(ClientEmulatorTest, ARunThatRaisesLeavesNoRequestBehind) {
    // Six reads of one card: two start, the first fails at once, so four never start.
    server.script(target("slot1_2", "r0"), replying(500, HttpBodyKind::none, ""));
    server.script(target("slot1_2", "r1"), slow(30ms));
    {
        jboe::Client::Paths paths;
        for (int i = 0; i < 6; ++i)
            paths.push_back(path("slot1_2", "r" + std::to_string(i)));
        jboe::Client::Objects results;
        EXPECT_THROW(client.get(paths, results), jboe::BadTransfer);
    } // the caller's paths and results are gone now
    // From here the log belongs to the next run alone, so a leftover of the failed one would
    // appear as a second entry.
    server.clearLog();
    server.card("slot1_3").setValue("b", Object(2));
    jboe::Client::Objects results;
    client.get({path("slot1_3", "b")}, results);
    EXPECT_EQ(results[0], Object(2));
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1u) << "a request of the failed run was started later";
    EXPECT_EQ(log[0].target, target("slot1_3", "b"));
}

// The queue entries hold the addresses of the path and the object, so both are named variables
// that live until perform has returned. A read fills the object; a write takes its value from it.
TEST_F(ClientEmulatorTest, SingleRequestsQueuedByTheOwnerRunOnPerform) {
    server.card("slot1_2").setValue("a", Object(5));
    const std::string readPath = path("slot1_2", "a");
    Object target;
    client.queueFor(readPath).pending.push_back({&readPath, &target});
    client.perform(jboe::Client::Mode::read);
    EXPECT_EQ(target, Object(5));

    const std::string writePath = path("slot1_3", "w");
    Object value(9);
    client.queueFor(writePath).pending.push_back({&writePath, &value});
    client.perform(jboe::Client::Mode::write);
    EXPECT_EQ(server.card("slot1_3").value("w"), Object(9));
}

// With one suffix, the results follow the order in which the cards were registered.
TEST_F(ClientEmulatorTest, GroupReadsAreSuffixMajor) {
    server.card("slot1_2").setValue("k", Object(2));
    server.card("slot1_3").setValue("k", Object(3));
    const int group = client.registerAddressGroup({server.cardPath("slot1_2"), server.cardPath("slot1_3")});
    jboe::Client::Objects results;
    client.getGroup(group, "k", results);
    EXPECT_EQ(results, (jboe::Client::Objects{Object(2), Object(3)}));

    results.clear();
    client.getGroup(group, "", results);
    Object classes;
    classes[0] = Object("switch/");
    classes[1] = Object("common/");
    EXPECT_EQ(results[0], classes) << "a card's own path gives its class listing";
}

// The host is the emulator's own, so only the scheme can cause the failure; the empty log shows
// that no HTTP request was made in its place.
TEST_F(ClientEmulatorTest, PathNamingAnotherSchemeIsRefused) {
    const std::string other = "ftp://" + server.host() + "/card/slot1_2/a";
    jboe::Client::Objects results;
    EXPECT_EQ(failureOf([&] { client.get({other}, results); }).codes(),
              std::set<int>{CURLE_UNSUPPORTED_PROTOCOL});
    EXPECT_TRUE(server.requests().empty());
}
