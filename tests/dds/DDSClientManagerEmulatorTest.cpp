/*
 * Runs a DDSClientManager against an emulated node process and checks the request each call puts
 * on the wire, the values that come back, and the error that a refused, late or oversized reply
 * turns into. The tests of a suite share one node and one link, so SetUp puts the fault, the link,
 * its time-outs and the log lines back before each test. Tests steer the node with text commands
 * such as "fault late 300" and read its log lines to see what arrived. The two tables feed
 * parameterized suites built on the same fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "dds/DDSClientManager.h"
#include "dds/DdsNodeProcess.h"
#include "link/device/LinkWaitLimit.h"
#include "link/errors/InternalException.h"
#include "link/http/TransferExceptions.h"
#include "support/TimeScale.h"

namespace {

// kSlot1 and kSlot2 are built from this string at start-up, so it must stay above them. Both end
// in a slash, so a key can be appended directly.
const std::string kNode = "127.0.77.10";
const std::string kSlot1 = kNode + "/card/slot1/";
const std::string kSlot2 = kNode + "/card/slot2/";

// One node process with two cards and one link that has done its handshake with it, for the suite.
class DDSClientManagerEmulatorTest : public ::testing::Test {
protected:
    // googletest calls this once for each suite, so the parameterized suites derived from this
    // fixture start a node and a link of their own. The node must run before resetNodes, which
    // does the handshake with it. release() hands the process over to the raw pointer, which
    // TearDownTestSuite deletes.
    static void SetUpTestSuite() {
        waits = new ddstest::ShortWaits;
        node = ddstest::startNode(kNode, {"slot1=mux.dcf:MUX_2W4::2", "slot2=mux.dcf"}).release();
        core = new FakeLinkCore;
        link = new DDSClientManager(core, ddstest::kLoopback, ddstest::testDomain());
        link->resetNodes({kNode});
    }
    // Goes backwards through the set-up: the link was given the core and talks to the node, so it
    // goes first, and the shortened waits stay in force until the end.
    static void TearDownTestSuite() {
        delete link;
        delete core;
        delete node;
        delete waits;
    }
    void SetUp() override {
        // Stops here if an earlier test made the link lose its node; otherwise later checks would
        // fail for a reason that is hard to see.
        ASSERT_EQ(link->nodes(), std::deque<std::string>{kNode});
        node->command("fault none");
        link->reset();
        // Some tests shorten the time-out on the shared link, so the 5 s that others rely on are
        // set again.
        link->requestTimeoutSeconds = 5;
        link->requestTimeoutNanoseconds = 0;
        group = link->registerAddressGroup({kSlot1, kSlot2});
        // Comes last, so that requests() sees nothing of what the set-up itself may have sent.
        node->clearLines();
    }
    // The node's log lines of the requests since the test began, without their sequence numbers.
    static std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (std::string line : node->lines("request ")) {
            // "request R " is 10 characters long, so the sequence number starts at index 10 and
            // ends at the next blank. "request W 12 p = 1" becomes "request W p = 1", which can be
            // compared whatever was sent before.
            const auto afterSequence = line.find(' ', 10);
            out.push_back(line.substr(0, 10) + line.substr(afterSequence + 1));
        }
        return out;
    }

    static inline ddstest::ShortWaits* waits = nullptr;
    static inline emulator::DdsEmulatorProcess* node = nullptr;
    static inline FakeLinkCore* core = nullptr;
    static inline DDSClientManager* link = nullptr;
    std::int32_t group = -1;
};

// One call on the link and the full log line it must produce. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct Operation {
    const char* name;
    std::function<void(DDSClientManager&, std::int32_t)> call;
    std::string logged;
};

class DDSOperationEmulatorTest : public DDSClientManagerEmulatorTest,
                                 public ::testing::WithParamInterface<Operation> {};

TEST_P(DDSOperationEmulatorTest, SendsOneRequestWithItsPathsAndValues) {
    try {
        GetParam().call(*link, group);
    } catch (const jboe::BadTransfer&) {
        // The cards have no value at most of these keys; only the request matters here.
    }
    // Comparing the whole list also proves that the call sent exactly one request, not one per
    // card or key, and did not repeat it after a failure.
    EXPECT_EQ(requests(), std::vector<std::string>{GetParam().logged});
}

ObjectList ints(std::initializer_list<int> values) {
    ObjectList out;
    for (int v : values)
        out.emplace_back(v);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    All, DDSOperationEmulatorTest,
    ::testing::Values(
        Operation{"getGroupKeys",
                  [](auto& l, auto g) {
                      // Group paths are formed card by card: both keys for slot1, then both for
                      // slot2.
                      ObjectList r;
                      l.getGroupKeys(g, {"a", "b"}, r);
                  },
                  "request R " + kSlot1 + "a " + kSlot1 + "b " + kSlot2 + "a " + kSlot2 + "b"},
        Operation{"getCardKey",
                  [](auto& l, auto g) {
                      jboe::Object r;
                      l.getCardKey(g, "slot2", "common/model", r);
                  },
                  "request R " + kSlot2 + "common/model"},
        Operation{"getGroupKey",
                  [](auto& l, auto g) {
                      ObjectList r;
                      // An empty key leaves the card's own path, with its slash at the end.
                      l.getGroupKey(g, "", r);
                  },
                  "request R " + kSlot1 + " " + kSlot2},
        Operation{"getAddresses",
                  [](auto& l, auto) {
                      ObjectList r;
                      // The same address given twice is asked for twice, so the results keep the
                      // positions of the request.
                      l.getAddresses({kSlot1 + "x", kSlot1 + "x"}, r);
                  },
                  "request R " + kSlot1 + "x " + kSlot1 + "x"},
        Operation{"getAddress",
                  [](auto& l, auto) {
                      ObjectList r;
                      l.getAddress(kNode + "/card", r);
                  },
                  "request R " + kNode + "/card"},
        Operation{"getValue",
                  [](auto& l, auto) {
                      jboe::Object r;
                      l.getValue(kSlot1 + "common/model", r);
                  },
                  "request R " + kSlot1 + "common/model"},
        Operation{"getPathsKey",
                  [](auto& l, auto) {
                      ObjectList r;
                      // Path and key are simply joined: the slash of the key is kept and the path
                      // sent holds a double slash.
                      l.getPathsKey({kSlot2}, "/k", r);
                  },
                  "request R " + kSlot2 + "/k"},
        Operation{"putGroupKeys",
                  [](auto& l, auto g) {
                      // The two values belong to the two keys and are repeated for each card,
                      // hence 1 2 1 2 for four paths. The All form below sends its single value
                      // once.
                      l.putGroupKeys(g, {"a", "b"}, ints({1, 2}));
                  },
                  "request W " + kSlot1 + "a " + kSlot1 + "b " + kSlot2 + "a " + kSlot2 + "b = 1 2 1 2"},
        Operation{"putGroupKeysAll",
                  [](auto& l, auto g) {
                      l.putGroupKeysAll(g, {"a", "b"}, jboe::Object(7));
                  },
                  "request W " + kSlot1 + "a " + kSlot1 + "b " + kSlot2 + "a " + kSlot2 + "b = 7"},
        Operation{"putCardKey", [](auto& l, auto g) { l.putCardKey(g, "slot1", "k", jboe::Object("v")); },
                  "request W " + kSlot1 + "k = v"},
        Operation{"putGroupKey",
                  [](auto& l, auto g) {
                      // With one key the values belong to the cards instead: slot1 gets 1 and
                      // slot2 gets 2.
                      l.putGroupKey(g, "k", ints({1, 2}));
                  },
                  "request W " + kSlot1 + "k " + kSlot2 + "k = 1 2"},
        Operation{"putGroupKeyAll", [](auto& l, auto g) { l.putGroupKeyAll(g, "k", jboe::Object(true)); },
                  "request W " + kSlot1 + "k " + kSlot2 + "k = true"},
        Operation{"putAddresses",
                  [](auto& l, auto) {
                      // Values are matched to addresses by position, 3 to the first and 4 to the
                      // second.
                      l.putAddresses({kSlot1 + "a", kSlot2 + "b"}, ints({3, 4}));
                  },
                  "request W " + kSlot1 + "a " + kSlot2 + "b = 3 4"},
        Operation{"putAddressesAll",
                  [](auto& l, auto) {
                      l.putAddressesAll({kSlot1 + "a", kSlot2 + "b"}, jboe::Object(5));
                  },
                  "request W " + kSlot1 + "a " + kSlot2 + "b = 5"},
        Operation{"putAddressEmpty", [](auto& l, auto) { l.putAddress(kSlot1 + "a", {}); },
                  "request R " + kSlot1 + "a"},
        Operation{"putAddress",
                  [](auto& l, auto) {
                      // A put to one address may carry several values. The row before it passes an
                      // empty list, which goes out as a read and not as a write.
                      l.putAddress(kSlot1 + "a", ints({1, 2}));
                  },
                  "request W " + kSlot1 + "a = 1 2"},
        Operation{"putValue", [](auto& l, auto) { l.putValue(kSlot1 + "mode", jboe::Object(5)); },
                  "request W " + kSlot1 + "mode = 5"},
        Operation{"putPathsKey", [](auto& l, auto) { l.putPathsKey({kSlot1, kSlot2}, "k", ints({8, 9})); },
                  "request W " + kSlot1 + "k " + kSlot2 + "k = 8 9"},
        Operation{"putPathsKeyAll", [](auto& l, auto) { l.putPathsKeyAll({kSlot2}, "k", jboe::Object(0)); },
                  "request W " + kSlot2 + "k = 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DDSClientManagerEmulatorTest, ReadsDeliverTheCardsValues) {
    // The entry put in beforehand tells appending from replacing: after the address read it is
    // still at index 0 and the listing follows at index 1.
    ObjectList results{jboe::Object("kept")};
    link->getAddress(kNode + "/card", results);
    ASSERT_EQ(results.size(), 2u) << "an address read appends";
    jboe::Object listing;
    listing.resize(0);
    listing[0] = jboe::Object("slot1");
    listing[1] = jboe::Object("slot2");
    EXPECT_EQ(results[1], listing);

    // The list still holds the two entries from above. Two results afterwards, one per card, show
    // that it was emptied and not extended.
    link->getGroupKey(group, "", results);
    ASSERT_EQ(results.size(), 2u) << "a group read empties the list first";
    jboe::Object classes;
    classes.resize(0);
    classes[0] = jboe::Object("switch");
    classes[1] = jboe::Object("common");
    EXPECT_EQ(results[0], classes);

    jboe::Object model;
    link->getCardKey(group, "slot2", "common/model", model);
    EXPECT_EQ(model, jboe::Object("MUX_2W4"));
    jboe::Object definition;
    link->getValue(kSlot1 + "switch/dcf", definition);
    EXPECT_EQ(definition.asStringRef().substr(0, 5), "<?xml") << "a long text travels compressed";

    jboe::Object words;
    words.resize(0);
    words[0] = jboe::Object(3);
    // The value is 2147483648, one more than a signed 32-bit integer can hold, so it must travel
    // as a wider or unsigned number.
    words[1] = jboe::Object(0x80000000ll);
    link->putGroupKey(group, "switch/coil_states", {words});
    // Asked of the node by command and not read over the link, so a mistake made alike in writing
    // and reading could not hide.
    EXPECT_EQ(node->command("coils slot1", "coils"), "coils slot1 3 2147483648");
}

TEST_F(DDSClientManagerEmulatorTest, LateStaleAndRepeatedRepliesStillGiveTheValue) {
    // The 300 ms delay is well within the 5 s time-out, so the link has to wait for the reply. The
    // faults follow one another on the same link, so replies left over from one round can meet the
    // next request.
    for (const char* fault : {"fault late 300", "fault stale", "fault duplicate"}) {
        node->command(fault);
        jboe::Object model;
        link->getValue(kSlot2 + "common/model", model);
        EXPECT_EQ(model, jboe::Object("MUX_2W4")) << fault;
    }
}

// A read that must be answered soon (an open's question to the cards) gives up on a node that is
// late without failing, keeps the link's own time-out, and its late reply answers no later read;
// every other failure still raises.
TEST_F(DDSClientManagerEmulatorTest, AReadWithinAShortTimeGivesUpOnALateNodeAlone) {
    node->command("fault late 1000");
    jboe::Object model("kept");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link->getValueWithin(kSlot2 + "common/model", model, 200));
    // The reply is due after 1000 ms and the limit is 200 ms. Staying below 900 ms proves that the
    // read gave up and did not simply receive the late reply, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(link->requestTimeoutSeconds, 5);
    EXPECT_EQ(link->requestTimeoutNanoseconds, 0u);

    node->command("fault none");
    jboe::Object definition;
    // Asks for another key than the read that gave up, so the late model name could not pass for
    // the right answer.
    EXPECT_TRUE(link->getValueWithin(kSlot1 + "switch/dcf", definition, 3000));
    EXPECT_EQ(definition.asStringRef().substr(0, 5), "<?xml") << "not the late model";

    node->command("fault error 405 read only");
    // False stands only for a reply that did not come in time; a refusal by the card still throws.
    EXPECT_THROW(link->getValueWithin(kSlot1 + "common/model", model, 3000), jboe::BadTransfer);
}

// A call bound to a deadline (the emergency stop) holds each exchange, a write too, to what the
// deadline leaves; the link's own time-out comes back with the end of the limit, and the late reply
// answers no later request.
TEST_F(DDSClientManagerEmulatorTest, AnExchangeUnderADeadlineWaitsNoLongerThanItLeaves) {
    node->command("fault late 1000");
    {
        // The braces matter: the limit ends with this scope, and only after that are the link's
        // own 5 s expected back.
        LinkWaitLimit limit(*link);
        const auto start = std::chrono::steady_clock::now();
        limit.until(start + std::chrono::milliseconds(200));
        try {
            link->putValue(kSlot1 + "mode", jboe::Object(1));
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and
            // skip the checks of the time-outs.
            ADD_FAILURE() << "the write waited for the late node";
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, errorCode(0x80044003)) << e.message;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }
    EXPECT_EQ(link->requestTimeoutSeconds, 5);
    EXPECT_EQ(link->requestTimeoutNanoseconds, 0u);

    node->command("fault none");
    jboe::Object definition;
    // A read of a long text cannot be mistaken for the answer to the write that timed out.
    link->getValue(kSlot1 + "switch/dcf", definition);
    EXPECT_EQ(definition.asStringRef().substr(0, 5), "<?xml") << "not the late reply";
}

// A fault command for the node, the call that meets it, and the error expected. For a BadTransfer
// the code is the number the node sent, such as 404; for an InternalException it is the driver's
// own code.
struct Failure {
    const char* name;
    std::string fault;
    std::function<void(DDSClientManager&, std::int32_t)> call;
    std::int32_t code;
    std::string text;
    bool transfer; // a jboe::BadTransfer rather than an InternalException
};

class DDSFailureEmulatorTest : public DDSClientManagerEmulatorTest,
                               public ::testing::WithParamInterface<Failure> {};

TEST_P(DDSFailureEmulatorTest, BecomesTheDriversError) {
    node->command(GetParam().fault);
    // Half a second instead of 5 s, so the rows with a silent node finish soon. SetUp restores the
    // longer time-out for the next test.
    link->requestTimeoutSeconds = 0;
    link->requestTimeoutNanoseconds = 500'000'000;
    const auto start = std::chrono::steady_clock::now();
    try {
        GetParam().call(*link, group);
        FAIL() << "no failure";
    } catch (const jboe::BadTransfer& e) {
        // Each handler checks the flag first, so an error with the right text but of the wrong
        // type still fails.
        EXPECT_TRUE(GetParam().transfer);
        EXPECT_EQ(std::string(e.what()), GetParam().text);
        // Comparing the whole set shows that the exception carries this one code and no other.
        EXPECT_EQ(e.codes(), std::set<int>{GetParam().code});
    } catch (const InternalException& e) {
        EXPECT_FALSE(GetParam().transfer);
        EXPECT_EQ(e.code, GetParam().code);
        EXPECT_EQ(e.message, GetParam().text);
    }
    // The budget is half a second; what the node and the driver do with a long reply takes longer
    // on a busy machine, yet well within the link's default time-out of 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, testtime::scaled(std::chrono::seconds(4)))
        << "within the budget";
}

// This function and the three after it have the signature of Failure::call, so table rows can name
// them. The group number stays unnamed where the path is fixed.
void putValue(DDSClientManager& l, std::int32_t) {
    l.putValue(kSlot1 + "mode", jboe::Object(1));
}
void getValue(DDSClientManager& l, std::int32_t) {
    jboe::Object r;
    l.getValue(kSlot1 + "common/model", r);
}
void getGroupKey(DDSClientManager& l, std::int32_t g) {
    ObjectList r;
    l.getGroupKey(g, "status", r);
}
// Reads the serial numbers of both cards in one reply, so their sizes add up: 2 x 40000000 bytes
// exceed the limit of 67108864, while one alone would stay below it.
void getSerials(DDSClientManager& l, std::int32_t g) {
    ObjectList r;
    l.getGroupKey(g, "common/serial", r);
}

// The fault command is text, so the code goes into it in decimal.
const std::string kConflictCode = std::to_string(errorCode(0x80044017));

// 404 and 405 stay transfer errors, with the node's message and the code in brackets. For the
// driver's conflict code the message fills the four gaps of the text: args(3,K7) fills two and
// leaves two empty, and without args the whole message is split at the comma. The nested reply
// would grow to 67108864 values against a limit of 1048576, so it must be refused by count and not
// by its size on the wire.
INSTANTIATE_TEST_SUITE_P(
    Faults, DDSFailureEmulatorTest,
    ::testing::Values(
        Failure{"notFound", "fault error 404 Object not found", putValue, 404, "Object not found (404)",
                true},
        Failure{"notAllowed", "fault error 405 read only", getValue, 405, "read only (405)", true},
        Failure{"argumentsInserted", "fault error " + kConflictCode + " fault args(3,K7)", putValue,
                errorCode(0x80044017), "The value of 3 (K7) conflicts with the value of  ().", false},
        Failure{"wholeMessageSplit", "fault error " + kConflictCode + " a,b", getGroupKey,
                errorCode(0x80044017), "The value of a (b) conflicts with the value of  ().", false},
        Failure{"sixthArgumentDropped", "fault error " + kConflictCode + " x args(1,2,3,4,5,6)", putValue,
                errorCode(0x80044017), "The value of 1 (2) conflicts with the value of 3 (4).", false},
        Failure{"unclosedArguments", "fault error " + kConflictCode + " args(x", putValue,
                errorCode(0x80044017), "The value of x () conflicts with the value of  ().", false},
        Failure{"silent", "fault silent-requests", getValue, errorCode(0x80044003), "Timeout exceeded.",
                false},
        Failure{"silentWrite", "fault silent-requests", putValue, errorCode(0x80044003), "Timeout exceeded.",
                false},
        Failure{"twoValues", "fault extra-value", getValue, errorCode(0x80044000),
                "An internal error has occurred: Expected 1 result but got 2.", false},
        // An error without a code never reads as the text of code 0, which is success.
        Failure{"refusedWithoutCode", "fault error 0 relay driver fault", putValue, errorCode(0x80044000),
                "An internal error has occurred: relay driver fault.", false},
        Failure{"refusedWithoutCodeOrMessage", "fault error 0", putValue, errorCode(0x80044000),
                "An internal error has occurred: The card refused the request without an error code.", false},
        Failure{"readRefusedWithoutCode", "fault error 0 relay driver fault", getValue, errorCode(0x80044000),
                "An internal error has occurred: Fatal Error in extract.", false},
        // About 300 bytes that would flatten into 2^26 values.
        Failure{"nestedObjects", "fault nested common/model 26", getValue, errorCode(0x80044000),
                "An internal error has occurred: The reply holds more than 1048576 values.", false},
        // Two cards whose serial numbers are 40 MB each, a few KiB on the wire.
        Failure{"longTexts", "fault long common/serial 40000000", getSerials, errorCode(0x80044000),
                "An internal error has occurred: The reply holds more than 67108864 bytes.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DDSClientManagerEmulatorTest, OverlongPathsAreRefusedWithTheirReason) {
    try {
        // The 130 letters alone exceed the bound of 128, whatever the length of the node's address
        // and card path.
        link->putValue(kSlot1 + std::string(130, 'k'), jboe::Object(1));
        FAIL() << "sent";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80044000));
        EXPECT_NE(e.message.find("longer than its bound of 128"), std::string::npos) << e.message;
    }
    // The length is checked before sending, so the node has logged no request.
    EXPECT_TRUE(requests().empty());
}

} // namespace
