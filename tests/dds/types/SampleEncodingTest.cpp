/*
 * Checks how topic samples are turned into bytes and back, and the length limits on their fields.
 * Two hand-laid vectors fix the layout: a four-octet header, then little-endian fields aligned
 * from the start of the body. workedMessage and workedConfiguration supply the samples, and
 * expectBody compares their encoding with the vectors while leaving padding values free. The later
 * tests reuse or alter these samples, so changing one means recomputing its vector, size and
 * padding offsets.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dds/DDSException.h"
#include "dds/types/SampleEncoding.h"

namespace {

using topic::Bytes;

// The two names differ in length so that their padding differs: "ab" takes 3 octets with its
// terminator and 1 of padding, "c" takes 2 and 2. The message body is left unset and is encoded as
// an empty string.
topic::Message workedMessage() {
    topic::Message m;
    m.setTargetLogicalNodeID("ab");
    m.setSourceLogicalNodeID("c");
    m.myReferenceNumber = 1;
    m.yourReferenceNumber = 0;
    m.time = {2, 3};
    m.fragmentNumber = 1;
    m.moreFragments = false;
    return m;
}

topic::OrvConfiguration workedConfiguration() {
    topic::OrvConfiguration c;
    c.setHosts("n");
    c.addPath("a/bc");
    // emplace_back returns the new element, so the chained call sets its kind and number in place.
    c.values.emplace_back().intValue(10);
    c.sequenceNum = 5;
    c.type = topic::OrvConfigurationType::OrvConfigurationRequest;
    return c;
}

// The body after the encapsulation header, with padding octets zeroed where the vectors say "pad".
Bytes body(const Bytes& payload) {
    // Needs at least four octets, which expectBody asserts before calling; begin() + 4 would
    // otherwise run past the end.
    return Bytes(payload.begin() + 4, payload.end());
}

void expectBody(const Bytes& payload, const Bytes& expected, const std::vector<std::size_t>& padding) {
    ASSERT_GE(payload.size(), 4u);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), (Bytes{0x00, 0x01, 0x00, 0x00}));
    Bytes actual = body(payload);
    // Offsets count from the start of the body, not of the payload. Clearing them accepts whatever
    // the encoder left in the padding, and the size check makes a short payload fail the
    // comparison below instead of being written out of range.
    for (std::size_t offset : padding)
        if (offset < actual.size()) actual[offset] = 0;
    EXPECT_EQ(actual, expected);
}

TEST(SampleEncodingTest, MessageComesOutAsTheWorkedExampleAndReadsBackEqual) {
    const Bytes expected{0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00, 0x00, // target, 1 pad
                         0x02, 0x00, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, // source, 2 pad
                         0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // empty body, 3 pad
                         0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // references
                         0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, // time
                         0x01, 0x00, 0x00, 0x00, 0x00};                  // fragment, more
    const Bytes payload = topic::encode(workedMessage());
    // 4 header octets plus 45 of body: the last field is one octet at offset 44, with no padding
    // after it.
    EXPECT_EQ(payload.size(), 49u);
    expectBody(payload, expected, {7, 14, 15, 21, 22, 23});
    EXPECT_EQ(topic::decodeMessage(payload), workedMessage());
}

TEST(SampleEncodingTest, ConfigurationComesOutAsTheWorkedExampleAndReadsBackEqual) {
    const Bytes expected{0x02, 0x00, 0x00, 0x00, 0x6E, 0x00, 0x00, 0x00,       // hosts, 2 pad
                         0x00, 0x00, 0x00, 0x00,                               // no targets
                         0x01, 0x00, 0x00, 0x00,                               // one path
                         0x05, 0x00, 0x00, 0x00, 0x61, 0x2F, 0x62, 0x63, 0x00, // "a/bc"
                         0x00, 0x00, 0x00,                                     // 3 pad
                         0x01, 0x00, 0x00, 0x00,                               // one value
                         0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // Int, 4 pad
                         0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // 10
                         0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};      // sequence, type
    const Bytes payload = topic::encode(workedConfiguration());
    EXPECT_EQ(payload.size(), 60u);
    // Offsets 36 to 39 are padding because the 64-bit number needs a multiple of eight: the kind
    // ends at 36, so the 10 starts at 40. Counted with the header it would sit at 44, which shows
    // that alignment ignores the header.
    expectBody(payload, expected, {6, 7, 25, 26, 27, 36, 37, 38, 39});
    EXPECT_EQ(topic::decodeOrvConfiguration(payload), workedConfiguration());
}

TEST(SampleEncodingTest, EveryValueKindReadsBackEqual) {
    topic::OrvConfiguration c = workedConfiguration();
    c.setTargets({"t1", std::string(64, 't')});
    c.type = topic::OrvConfigurationType::OrvConfigurationResponse;
    c.values.clear();
    c.values.emplace_back().boolValue(true);
    c.values.emplace_back().intValue(-5);
    // 0.25 has an exact binary form, so the equality check below needs no tolerance.
    c.values.emplace_back().floatValue(0.25);
    c.values.emplace_back().sequenceValue("a,b");
    c.values.emplace_back().stringValue("");
    c.values.emplace_back().jsonValue("{\"a\":1}");
    c.values.emplace_back().compressedValue({topic::ConfigurationType::ConfigurationTypeJson, {1, 2, 3}});
    // An empty byte sequence must keep its kind and its inner type, even with no data to carry.
    c.values.emplace_back().compressedValue({topic::ConfigurationType::ConfigurationTypeString, {}});
    c.values.emplace_back().getValue(false);
    c.values.emplace_back().errorValue({404, "not here"});
    EXPECT_EQ(topic::decodeOrvConfiguration(topic::encode(c)), c);
}

// Values over their bounds are refused where they are set; values at their bounds pass.
struct BoundCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    std::function<void()> atBound;
    std::function<void()> overBound;
};

class BoundTest : public ::testing::TestWithParam<BoundCase> {};

// Both halves matter: the first catches a limit set one too low, the second one too high. The
// exception text must contain "bound", so a DDSException raised for another reason does not pass.
TEST_P(BoundTest, RefusesOnlyWhatExceedsTheBound) {
    EXPECT_NO_THROW(GetParam().atBound());
    try {
        GetParam().overBound();
        ADD_FAILURE() << "an over-bound value was taken";
    } catch (const DDSException& e) {
        EXPECT_NE(std::string(e.what()).find("bound"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundTest,
    ::testing::Values(
        BoundCase{"hosts", [] { topic::OrvConfiguration().setHosts(std::string(256, 'h')); },
                  [] { topic::OrvConfiguration().setHosts(std::string(257, 'h')); }},
        BoundCase{"targets", [] { topic::OrvConfiguration().setTargets(std::vector<std::string>(64, "t")); },
                  [] { topic::OrvConfiguration().setTargets(std::vector<std::string>(65, "t")); }},
        BoundCase{"target", [] { topic::OrvConfiguration().setTargets({std::string(64, 't')}); },
                  [] { topic::OrvConfiguration().setTargets({std::string(65, 't')}); }},
        BoundCase{"path", [] { topic::OrvConfiguration().addPath(std::string(128, 'p')); },
                  [] {
                      // The valid first path makes sure that elements after the first are checked
                      // too.
                      topic::OrvConfiguration().setPath({"a", std::string(129, 'p')});
                  }},
        BoundCase{"node", [] { topic::Message().setTargetLogicalNodeID(std::string(16, 'n')); },
                  [] { topic::Message().setSourceLogicalNodeID(std::string(17, 'n')); }},
        BoundCase{"body", [] { topic::Message().setMessageBody(std::string(2048, 'b')); },
                  [] { topic::Message().setMessageBody(std::string(2049, 'b')); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleEncodingTest, AThousandPathsAreOneValidSample) {
    topic::OrvConfiguration c = workedConfiguration();
    // Each path takes 24 octets: 4 of length, 17 characters, a terminator and 2 of padding, so the
    // sample holds about 24,000 octets of paths.
    c.setPath(std::vector<std::string>(1000, "card/slot1/status"));
    EXPECT_EQ(topic::decodeOrvConfiguration(topic::encode(c)).path().size(), 1000u);
}

// Peers are held to the bounds too: a received sample over a bound, or one that ends early, is
// not read.
TEST(SampleEncodingTest, RefusesReceivedSamplesOverTheirBoundsOrCutShort) {
    // The oversized payload is spliced by hand because the setter already refuses such a body. The
    // length 2050 counts the terminator, one above the 2049 that a full 2048-character body needs.
    Bytes longBody = topic::encode(workedMessage());
    // Grow the empty body (offset 16 after the header) to 2049 characters.
    const std::uint32_t length = 2050;
    Bytes grown(longBody.begin(), longBody.begin() + 4 + 16);
    for (int i = 0; i < 4; ++i)
        grown.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    grown.insert(grown.end(), 2049, 'x');
    grown.push_back(0);
    // The text ends at body offset 2070, so two zeros bring it to 2072 and keep the following
    // references aligned on four octets.
    while ((grown.size() - 4) % 4 != 0)
        grown.push_back(0);
    // Resumes at body offset 24, just past the old empty string and its padding, so the rest of
    // the message stays well formed and only the length is at fault.
    grown.insert(grown.end(), longBody.begin() + 4 + 24, longBody.end());
    EXPECT_THROW(topic::decodeMessage(grown), DDSException);

    const Bytes whole = topic::encode(workedConfiguration());
    // Dropping 6 of the 60 octets removes the type and half of the sequence number, so the data
    // ends inside a field.
    EXPECT_THROW(topic::decodeOrvConfiguration(Bytes(whole.begin(), whole.end() - 6)), DDSException);
    EXPECT_THROW(topic::decodeOrvConfiguration(Bytes{0x00, 0x00, 0x00, 0x00}), DDSException);
}

} // namespace
