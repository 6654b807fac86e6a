/*
 * Checks the conversion of driver objects to the values a node exchanges and back, and the errors
 * raised for values that are refused. Small builders make the objects, texts and compressed
 * frames, and three tables run them through one parameterized test each: outgoing values, incoming
 * values and refused ones. The tests after them check the bounds on values and bytes that one
 * reply may hold. To tell a refusal before parsing from one after it, some of them replace
 * jansson's allocation functions for a while and look at the peak. Those counters are static, so
 * only one such object may live at a time.
 */
#include <gtest/gtest.h>

#include <jansson.h>
#include <zstd.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSException.h"
#include "dds/ValueConversion.h"

namespace {

using topic::ConfigurationType;
using topic::ConfigurationValue;

// The size is set to 0 before the first item, so an empty list takes the same path as a full one;
// each item is then written at the index just past the last, which keeps their order.
jboe::Object array(std::initializer_list<jboe::Object> items) {
    jboe::Object out;
    out.resize(0);
    for (const auto& item : items)
        out[out.size()] = item;
    return out;
}

// Lets a table entry build its value within an expression: the setter gets the fresh value by
// reference and picks the branch to fill.
ConfigurationValue value(std::function<void(ConfigurationValue&)> set) {
    ConfigurationValue v;
    set(v);
    return v;
}

// Compresses the whole text, its length taken from size(), so a zero byte inside it is kept.
// Without the size the frame is still well formed, but a reader cannot learn from its header how
// much room the content needs.
std::vector<std::uint8_t> zstd(const std::string& text, bool withSize = true) {
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, withSize ? 1 : 0);
    // The bound is the worst case for this length, so one call finishes the frame in either path;
    // the buffer is cut to the bytes written afterwards.
    std::vector<std::uint8_t> out(ZSTD_compressBound(text.size()) + 16);
    if (!withSize) {
        // A streamed frame states no content size.
        ZSTD_inBuffer in{text.data(), text.size(), 0};
        ZSTD_outBuffer o{out.data(), out.size(), 0};
        ZSTD_compressStream2(cctx.get(), &o, &in, ZSTD_e_end);
        out.resize(o.pos);
        return out;
    }
    out.resize(ZSTD_compress2(cctx.get(), out.data(), out.size(), text.data(), text.size()));
    return out;
}

// The kind states what the content is once decompressed. The data is taken as it is, so the
// refused cases can pass bytes that are no frame.
ConfigurationValue compressed(ConfigurationType kind, std::vector<std::uint8_t> data) {
    ConfigurationValue v;
    v.compressedValue({kind, std::move(data)});
    return v;
}

// One conversion towards the node. The name becomes part of the test's name, so it must be unique
// in its table and hold only letters, digits or underscores.
struct Outgoing {
    const char* name;
    jboe::Object from;
    ConfigurationType kind;
    std::string text; // for the text kinds
};

class ToConfigurationValueTest : public ::testing::TestWithParam<Outgoing> {};

TEST_P(ToConfigurationValueTest, WritesEachKind) {
    const ConfigurationValue v = toConfigurationValue(GetParam().from);
    // A wrong kind ends the test here. Otherwise the switch, which follows the kind actually made,
    // would compare it with an expectation meant for another one.
    ASSERT_EQ(v.kind(), GetParam().kind);
    switch (v.kind()) {
    case ConfigurationType::ConfigurationTypeInt:
        EXPECT_EQ(v.intValue(), GetParam().from.asInt64());
        break;
    case ConfigurationType::ConfigurationTypeBool:
        EXPECT_EQ(v.boolValue(), GetParam().from.asBool());
        break;
    case ConfigurationType::ConfigurationTypeFloat:
        EXPECT_EQ(v.floatValue(), GetParam().from.asReal());
        break;
    // The string, sequence and JSON kinds of the table end here; all three carry their value as
    // text.
    default:
        EXPECT_EQ(v.text(), GetParam().text);
    }
}

jboe::Object objectValue() {
    jboe::Object o;
    o["a"] = jboe::Object(1);
    o["b"] = jboe::Object("x");
    return o;
}

// A string on its own goes out as it is, while one inside an array is quoted. Reals in an array
// are written with fifteen decimals, so 0.1 becomes 0.100000000000000. The integer needs more than
// 32 bits, so a narrowing on the way would show.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ToConfigurationValueTest,
    ::testing::Values(
        Outgoing{"undefined", jboe::Object(), ConfigurationType::ConfigurationTypeString, ""},
        Outgoing{"integer", jboe::Object(-1234567890123), ConfigurationType::ConfigurationTypeInt, ""},
        Outgoing{"boolean", jboe::Object(true), ConfigurationType::ConfigurationTypeBool, ""},
        Outgoing{"real", jboe::Object(2.5), ConfigurationType::ConfigurationTypeFloat, ""},
        Outgoing{"string", jboe::Object("a,b"), ConfigurationType::ConfigurationTypeString, "a,b"},
        Outgoing{"integers", array({jboe::Object(1), jboe::Object(2)}),
                 ConfigurationType::ConfigurationTypeSequence, "[1, 2]"},
        Outgoing{"reals", array({jboe::Object(0.1), jboe::Object("s")}),
                 ConfigurationType::ConfigurationTypeSequence, "[0.100000000000000, \"s\"]"},
        Outgoing{"object", objectValue(), ConfigurationType::ConfigurationTypeJson,
                 "{\"a\": 1, \"b\": \"x\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Incoming {
    const char* name;
    ConfigurationValue from;
    jboe::Object expected;
};

class ToJboeObjectTest : public ::testing::TestWithParam<Incoming> {};

TEST_P(ToJboeObjectTest, ReadsEachKind) {
    EXPECT_EQ(toJboeObject(GetParam().from), GetParam().expected);
}

// The type is set explicitly, so a call with no pairs goes through it as well.
jboe::Object members(std::initializer_list<std::pair<const char*, jboe::Object>> items) {
    jboe::Object out;
    out.setType(jboe::ObjectType::object);
    for (const auto& [name, item] : items)
        out[name] = item;
    return out;
}

// {"m1":{"m2":...{"mD":1}}}
std::string nestedObjects(int depth) {
    // Built from the inside out: depth 3 starts with 1, then gives {"m3":1}, {"m2":{"m3":1}} and
    // last the object with m1 outermost.
    std::string text = "1";
    for (int level = depth; level >= 1; --level)
        text = "{\"m" + std::to_string(level) + "\":" + text + "}";
    return text;
}

// Every object's members gathered with those of the objects nested in it.
jboe::Object flattenedChain() {
    // The expected form of nestedObjects(3). Counting objects and numbers alike it holds 8 values:
    // 1 for the outer object, 4 under m1, 2 under m2 and 1 for m3. Each further level doubles the
    // count, so depth D gives 2^D.
    const jboe::Object m3 = members({{"m3", jboe::Object(1)}});
    const jboe::Object m2 = members({{"m2", m3}, {"m3", jboe::Object(1)}});
    return members({{"m1", m2}, {"m2", m3}, {"m3", jboe::Object(1)}});
}

// The expected form of {"a":{"b":1},"c":2}: b stays inside a and also appears beside it.
jboe::Object flattened() {
    jboe::Object a;
    a["b"] = jboe::Object(1);
    jboe::Object out;
    out["a"] = a;
    out["b"] = jboe::Object(1);
    out["c"] = jboe::Object(2);
    return out;
}

// A sequence is cut at each comma and nothing else: empty pieces stay, an empty text gives one
// empty piece, and "[1, 2]" gives "[1" and " 2]", so an array written by this side does not come
// back as that array. When a gathered name meets one of the outer object, the later in the text
// wins: x is 1 if the object a follows it, 2 if it comes first. A compressed string ends at its
// first zero byte, and a JSON null becomes an undefined object.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ToJboeObjectTest,
    ::testing::Values(
        Incoming{"bool", value([](auto& v) { v.boolValue(true); }), jboe::Object(true)},
        Incoming{"int", value([](auto& v) { v.intValue(-7); }), jboe::Object(-7)},
        Incoming{"float", value([](auto& v) { v.floatValue(1.5); }), jboe::Object(1.5)},
        Incoming{"sequence", value([](auto& v) { v.sequenceValue("a,b,,c,d"); }),
                 array({jboe::Object("a"), jboe::Object("b"), jboe::Object(""), jboe::Object("c"),
                        jboe::Object("d")})},
        Incoming{"emptySequence", value([](auto& v) { v.sequenceValue(""); }), array({jboe::Object("")})},
        Incoming{"writtenArray", value([](auto& v) { v.sequenceValue("[1, 2]"); }),
                 array({jboe::Object("[1"), jboe::Object(" 2]")})},
        Incoming{"emptyString", value([](auto& v) { v.stringValue(""); }), jboe::Object("")},
        Incoming{"nestedJson", value([](auto& v) { v.jsonValue("{\"a\":{\"b\":1},\"c\":2}"); }), flattened()},
        Incoming{"nestedChain", value([](auto& v) { v.jsonValue(nestedObjects(3)); }), flattenedChain()},
        Incoming{"laterNestedNameWins", value([](auto& v) { v.jsonValue("{\"x\":2,\"a\":{\"x\":1}}"); }),
                 members({{"a", members({{"x", jboe::Object(1)}})}, {"x", jboe::Object(1)}})},
        Incoming{"laterOuterNameWins", value([](auto& v) { v.jsonValue("{\"a\":{\"x\":1},\"x\":2}"); }),
                 members({{"a", members({{"x", jboe::Object(1)}})}, {"x", jboe::Object(2)}})},
        Incoming{"objectsInArrays", value([](auto& v) { v.jsonValue("[{\"a\":{\"b\":1},\"c\":2}]"); }),
                 array({flattened()})},
        Incoming{"jsonArray", value([](auto& v) { v.jsonValue("[1,2.5,\"x\",true,null]"); }),
                 array({jboe::Object(1), jboe::Object(2.5), jboe::Object("x"), jboe::Object(true),
                        jboe::Object()})},
        Incoming{"zstdJson", compressed(ConfigurationType::ConfigurationTypeJson, zstd("[3,4]")),
                 array({jboe::Object(3), jboe::Object(4)})},
        Incoming{"zstdStringToZero",
                 compressed(ConfigurationType::ConfigurationTypeString, zstd(std::string("ab\0cd", 5))),
                 jboe::Object("ab")},
        Incoming{"zstdEmpty", compressed(ConfigurationType::ConfigurationTypeString, zstd("")),
                 jboe::Object("")}),
    [](const auto& info) { return std::string(info.param.name); });

// What a node sends that is no value, or that must not be trusted, fails with its own error.
struct Refused {
    const char* name;
    ConfigurationValue from;
    std::string message;
    std::int32_t code;
    // The class the exception must have; plain means neither of the two derived classes.
    enum { plain, remote, type } kind;
};

class RefusedValueTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedValueTest, RaisesItsError) {
    try {
        toJboeObject(GetParam().from);
        FAIL() << "converted";
    } catch (const DDSException& e) {
        // Only the beginning is compared, so an error may add details after the expected text.
        EXPECT_EQ(std::string(e.what()).substr(0, GetParam().message.size()), GetParam().message) << e.what();
        EXPECT_EQ(e.code(), GetParam().code);
        // Both casts are compared with the expected kind in each case, so an error of the wrong
        // derived class fails just as a missing one does.
        EXPECT_EQ(dynamic_cast<const DDSRemoteException*>(&e) != nullptr, GetParam().kind == Refused::remote);
        EXPECT_EQ(dynamic_cast<const DDSTypeException*>(&e) != nullptr, GetParam().kind == Refused::type);
    }
}

// The stated size is all that varies: 1 GiB is refused for the size itself, while 100 passes that
// bound and fails only when the absent content is decompressed.
std::vector<std::uint8_t> claimingSize(unsigned long long size) {
    // Magic number, a single-segment header with an 8-byte content size, and no blocks.
    std::vector<std::uint8_t> frame{0x28, 0xB5, 0x2F, 0xFD, 0xE0};
    // Lowest byte first, as the format stores its numbers: for 1 << 30 only the fourth byte is
    // set, to 0x40.
    for (int i = 0; i < 8; ++i)
        frame.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    return frame;
}

// Depth 2 gives "[[]]". The text is valid JSON, so its depth is the only ground for refusing it.
std::string deepJson(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Levels nested `depth` deep, each with the same `width` names and a link of its own to the next
// (named so that the links sort in their order of depth): every level's object is gathered from
// the members of all levels below it, which walks each member once per level above it.
std::string sameNamesAtEveryLevel(int depth, int width) {
    std::string level;
    for (int i = 0; i < width; ++i)
        level += "\"a" + std::to_string(i) + "\":1,";
    std::string text;
    for (int i = 0; i < depth; ++i) {
        // Starting at 1000 keeps the numbers at four digits, so they sort as text in numeric
        // order; plain counting would put next10 before next2. With 300 levels of 31 members, one
        // walk per level above a member makes 31 * (0 + ... + 299) = 1,390,350 walks, past the
        // bound of 1,048,576.
        const std::string number = std::to_string(1000 + i);
        text += "{" + level + "\"next" + number + "\":";
    }
    return text + "1" + std::string(depth, '}');
}

// The long sequence has 1,048,576 commas and therefore 1,048,577 pieces, one more than the bound
// allows.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTest,
    ::testing::Values(
        Refused{"errorWithCode", value([](auto& v) {
                    v.errorValue({404, "no such key"});
                }),
                "no such key", 404, Refused::remote},
        Refused{"errorWithoutCode", value([](auto& v) {
                    // With code 0 the node's own text is dropped and a general error is raised in
                    // its place, not a remote one.
                    v.errorValue({0, "ignored"});
                }),
                "Fatal Error in extract", 0, Refused::plain},
        Refused{"get", value([](auto& v) { v.getValue(false); }), "Expected String but got Unknown", 0,
                Refused::type},
        Refused{"noBranch", ConfigurationValue::withoutBranch(9), "Expected String but got Unknown", 0,
                Refused::type},
        Refused{"zstdOfInt", compressed(ConfigurationType::ConfigurationTypeInt, zstd("5")),
                "Expected String but got Unknown", 0, Refused::type},
        Refused{"zstdWithoutSize", compressed(ConfigurationType::ConfigurationTypeString, zstd("abc", false)),
                "The compressed value does not state its size", 0, Refused::plain},
        Refused{"zstdHuge", compressed(ConfigurationType::ConfigurationTypeString, claimingSize(1ull << 30)),
                "The compressed value is larger than 64 MiB", 0, Refused::plain},
        Refused{"zstdTruncated", compressed(ConfigurationType::ConfigurationTypeString, claimingSize(100)),
                "The compressed value does not decompress", 0, Refused::plain},
        Refused{"zstdGarbage",
                compressed(ConfigurationType::ConfigurationTypeString, {1, 2, 3, 4, 5, 6, 7, 8}),
                "The compressed value is not a Zstandard frame", 0, Refused::plain},
        Refused{"jsonGarbage", value([](auto& v) { v.jsonValue("{\"a\":"); }),
                "The JSON value does not parse", 0, Refused::plain},
        Refused{"jsonTooDeep", value([](auto& v) { v.jsonValue(deepJson(600)); }),
                "The JSON value is nested too deeply", 0, Refused::plain},
        // About 300 bytes standing for 2^26 values.
        Refused{"nestedObjectsPastTheValueBound", value([](auto& v) { v.jsonValue(nestedObjects(26)); }),
                "The reply holds more than 1048576 values", 0, Refused::plain},
        Refused{"nestedObjectsPastTheGatheringBound",
                value([](auto& v) { v.jsonValue(sameNamesAtEveryLevel(300, 30)); }),
                "The reply holds more than 1048576 members of nested objects", 0, Refused::plain},
        Refused{"sequencePastTheValueBound",
                value([](auto& v) { v.sequenceValue(std::string(1048576, ',')); }),
                "The reply holds more than 1048576 values", 0, Refused::plain}),
    [](const auto& info) { return std::string(info.param.name); });

// Each sequence of 600,000 commas holds 600,001 empty pieces. One fits the bound of 1,048,576, two
// together do not, so the second value is the one that fails.
TEST(ValueConversionTest, TheValuesOfOneReplyShareOneBound) {
    topic::OrvConfiguration reply;
    reply.values.resize(2);
    reply.values[0].sequenceValue(std::string(600000, ','));
    reply.values[1].sequenceValue(std::string(600000, ','));
    std::deque<jboe::Object> results;
    try {
        appendReplyValues(reply, results);
        FAIL() << "converted";
    } catch (const DDSException& e) {
        EXPECT_STREQ(e.what(), "The reply holds more than 1048576 values");
    }
    ASSERT_EQ(results.size(), 1u) << "the value converted before the failure stays";
    EXPECT_EQ(results[0].size(), 600001u);
    results.clear();
    // With one value left, the two calls below would pass the bound only if the count carried over
    // from one reply to the next.
    reply.values.resize(1);
    appendReplyValues(reply, results);
    appendReplyValues(reply, results); // each reply has a bound of its own
    EXPECT_EQ(results.size(), 2u);
}

// Inside a nested text an undefined value is written as the word undefined, but on its own it goes
// out as an empty string and so cannot be told from one when it comes back.
TEST(ValueConversionTest, FifteenDigitRealsAndNestedTextsRoundTheWayThePartsSay) {
    jboe::Object nested;
    nested["list"] = array({jboe::Object(1.0 / 3), jboe::Object(false), jboe::Object()});
    EXPECT_EQ(textForm(nested), "{\"list\": [0.333333333333333, false, undefined]}");
    EXPECT_EQ(textForm(jboe::Object("plain")), "plain");
    EXPECT_EQ(toJboeObject(toConfigurationValue(jboe::Object())), jboe::Object(""))
        << "an undefined value comes back as the empty string";
}

// jansson's allocations while it lives, counted, and refused past a cap as when memory runs out.
class JanssonAllocations {
public:
    // The previous functions are saved first and put back by the destructor. A block must be freed
    // under the same functions that allocated it: the plain free would get a pointer past the
    // start of a counted block, and the counted one would look for a header that a plain block
    // lacks. So jansson should hold nothing when this object is made or destroyed.
    explicit JanssonAllocations(std::size_t cap) {
        cap_ = cap;
        live_ = peak_ = 0;
        json_get_alloc_funcs(&mallocBefore_, &freeBefore_);
        json_set_alloc_funcs(countedMalloc, countedFree);
    }
    ~JanssonAllocations() { json_set_alloc_funcs(mallocBefore_, freeBefore_); }
    static std::size_t peak() { return peak_; }

private:
    // Room for the block's size in front of it. Using the strictest alignment as the length keeps
    // the pointer handed out as well aligned as malloc's own.
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    static void* countedMalloc(std::size_t size) {
        // The minimum keeps the unsigned subtraction from wrapping. With a cap of 64 and 48 bytes
        // live, 16 are left and a request for 17 is refused. Headers are not counted.
        if (size > cap_ - std::min(cap_, live_)) return nullptr;
        auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!block) return nullptr;
        *reinterpret_cast<std::size_t*>(block) = size;
        live_ += size;
        peak_ = std::max(peak_, live_);
        return block + kHeader;
    }
    static void countedFree(void* pointer) {
        if (!pointer) return;
        // Steps back to the header, which holds the size to take off the live count; free needs
        // this address too, as it is the one malloc returned.
        auto* block = static_cast<unsigned char*>(pointer) - kHeader;
        live_ -= *reinterpret_cast<std::size_t*>(block);
        std::free(block);
    }
    // Static because jansson calls the functions with no context of the caller's. Nothing guards
    // them, so one thread at a time may use jansson meanwhile.
    static inline std::size_t cap_ = 0, live_ = 0, peak_ = 0;
    json_malloc_t mallocBefore_;
    json_free_t freeBefore_;
};

// Gives "converted" when nothing is thrown, so a comparison with the expected message fails
// readably. Exceptions of other types, such as std::bad_alloc, pass through.
std::string failureOf(const std::function<void()>& convert) {
    try {
        convert();
    } catch (const DDSException& e) {
        return e.what();
    }
    return "converted";
}

const std::string kPastTheValues = "The reply holds more than 1048576 values";
const std::string kPastTheBytes = "The reply holds more than 67108864 bytes";

TEST(ValueConversionTest, ACompressedTextOfManyValuesIsRefusedBeforeItIsParsed) {
    // 48 MiB of "1," in brackets, 25 million values, in a frame of a few KiB.
    std::string text(48 << 20, ',');
    // Ones go to the odd places between the commas. At 48 MiB the text stays below the 64 MiB
    // allowed for one decompressed text, so the count of its values has to be what refuses it.
    for (std::size_t i = 1; i < text.size(); i += 2)
        text[i] = '1';
    text.front() = '[';
    text.back() = ']';
    const ConfigurationValue frame = compressed(ConfigurationType::ConfigurationTypeJson, zstd(text));
    text = {};
    EXPECT_LT(frame.compressedValue().data.size(), 16u << 10);
    // The cap is far above what the test needs, so a failure comes from the conversion's own
    // bounds and not from a refused allocation.
    JanssonAllocations counted(256 << 20);
    EXPECT_EQ(failureOf([&] { toJboeObject(frame); }), kPastTheValues);
    EXPECT_EQ(counted.peak(), 0u) << "nothing parsed";
}

TEST(ValueConversionTest, TextsAreCountedInBytesAcrossTheValuesOfOneReply) {
    // Each value is below the 64 MiB of one decompressed text; together they are not.
    const std::vector<std::uint8_t> frame = zstd(std::string(33 << 20, 's'));
    topic::OrvConfiguration reply;
    reply.values.push_back(compressed(ConfigurationType::ConfigurationTypeString, frame));
    reply.values.push_back(compressed(ConfigurationType::ConfigurationTypeString, frame));
    std::deque<jboe::Object> results;
    EXPECT_EQ(failureOf([&] { appendReplyValues(reply, results); }), kPastTheBytes);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].asStringRef().size(), 33u << 20);

    // A JSON text counts the strings it holds, before it is parsed, and what they become; a
    // sequence counts its pieces. Only the plain JSON text is parsed before the bytes run out.
    const std::string longString = "[\"" + std::string(33 << 20, 'j') + "\"]";
    // One reply that must run out of bytes; parsed tells whether jansson allocates anything before
    // that happens.
    struct Case {
        const char* name;
        std::function<void(topic::OrvConfiguration&)> fill;
        bool parsed;
    };
    const Case cases[] = {{"json", [&](auto& r) { r.values[0].jsonValue(longString); }, true},
                          {"compressedJson",
                           [&](auto& r) {
                               // Only this value is large, so its 33 MiB must have counted twice
                               // before the parser is reached.
                               r.values[0] =
                                   compressed(ConfigurationType::ConfigurationTypeJson, zstd(longString));
                           },
                           false},
                          {"sequenceAndString",
                           [](auto& r) {
                               // Without a comma this is a single piece of 33 MiB; the string's 32
                               // MiB bring the total to 65.
                               r.values[0].sequenceValue(std::string(33 << 20, 'q'));
                               r.values[1].stringValue(std::string(32 << 20, 'r'));
                           },
                           false}};
    for (const Case& c : cases) {
        // Both values start as a small integer, so a case that fills only the first has to pass
        // the bound with that value alone.
        reply.values.assign(2, value([](auto& v) { v.intValue(1); }));
        c.fill(reply);
        JanssonAllocations counted(256 << 20);
        EXPECT_EQ(failureOf([&] { appendReplyValues(reply, results); }), kPastTheBytes) << c.name;
        EXPECT_EQ(counted.peak() > 0, c.parsed) << c.name;
    }
}

// {"m1":{"m2":...{"mD":"xxx..."}}}, with keys of the length given.
std::string nestWithText(int depth, std::size_t textBytes, std::size_t keyBytes = 2) {
    std::string text = "\"" + std::string(textBytes, 'x') + "\"";
    for (int level = depth; level >= 1; --level) {
        std::string key = "m" + std::to_string(level);
        // The maximum keeps resize from cutting a name: "m16" has three characters although the
        // default asks for two. The number stays in front of the padding, so the names remain
        // distinct.
        key.resize(std::max(key.size(), keyBytes), 'k');
        text = "{\"" + key + "\":" + text + "}";
    }
    return text;
}

// A nest of depth D holds its text 2^(D-1) times once flattened. Depth 16 gives 32,768 copies of
// 4,000 bytes, about 131 million and past the bound of 67,108,864; depth 10 gives 512 copies,
// about 2 million, and converts.
TEST(ValueConversionTest, CopiesThatFlatteningMakesAreCountedBeforeTheyAreMade) {
    // Every level above the text holds it once more, through its own members and those it gathers:
    // 2^15 copies of 4,000 bytes from about 4 KB of text.
    EXPECT_EQ(failureOf([] { toJboeObject(value([](auto& v) { v.jsonValue(nestWithText(16, 4000)); })); }),
              kPastTheBytes);
    // The same with the names: 2^15 copies of the deepest 4,000-byte name.
    EXPECT_EQ(failureOf([] { toJboeObject(value([](auto& v) { v.jsonValue(nestWithText(16, 1, 4000)); })); }),
              kPastTheBytes);
    const jboe::Object converted = toJboeObject(value([](auto& v) { v.jsonValue(nestWithText(10, 4000)); }));
    EXPECT_EQ(converted.at("m10").asStringRef().size(), 4000u) << "a nest within the bytes converts";
}

TEST(ValueConversionTest, MemoryRunningOutWhileParsingReadsAsAnAllocationFailure) {
    // A cap of 0 refuses the first allocation, and the larger ones let the parser get further
    // before it fails. The text is valid JSON, so reporting a parse error would blame the node for
    // a shortage on this side.
    for (std::size_t cap : {std::size_t{0}, std::size_t{64}, std::size_t{400}}) {
        JanssonAllocations counted(cap);
        EXPECT_THROW(toJboeObject(value([](auto& v) { v.jsonValue("{\"abc\":[1,2,{\"d\":\"efghij\"}]}"); })),
                     std::bad_alloc)
            << cap;
    }
}

} // namespace
