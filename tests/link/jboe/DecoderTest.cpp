/*
 * Feeds hand-written and encoded bodies to the streaming decoder and checks what it accepts, how
 * many bytes it takes and what it leaves in the target. reset names the object to fill, feed takes
 * a piece and returns the bytes used or -1, and complete tells whether the root value has ended.
 * Since a body may arrive in any cut, many are decoded whole and again in small pieces. The later
 * tests use targets that already hold data, because the decoder writes into them as bytes arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "link/jboe/CodecSupport.h"

namespace {

using namespace jboe::testing;
using jboe::Decoder;
using jboe::Object;
using jboe::ObjectType;

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

const std::string one = std::string(7, '\0') + '\1'; // the payload of integer 1

// Each body breaks one rule where the failing byte arrives; none may decode.
TEST(JboeDecoderTest, InvalidBodiesFail) {
    // Bodies with a zero byte are built with an explicit length, as a plain literal would end
    // there. A count byte holds the number less one: zero announces one character, 1 a run of two.
    // So the run at the value bound fails because the array, its maxValues - 2 single elements and
    // two integers make maxValues + 1.
    struct Case {
        const char* rule;
        std::string body;
    } cases[] = {
        {"root byte that is no tag", "x"},
        {"root array end", "]"},
        {"root object end", "}"},
        {"root fill then no tag", ":::#"},
        {"root key chunk", std::string("#\0a", 3)},
        {"root last key chunk", std::string("@\0a", 3)},
        {"root empty key", "^"},
        {"root integer run", std::string("=\0", 2) + one + one},
        {"root real run after fill", std::string(":::*\1", 5)},
        {"array end after fill", "[:]"},
        {"array element key chunk", std::string("[@\0a]", 5)},
        {"array element more-key chunk", std::string("[#\0a]", 5)},
        {"array element empty key", "[^]"},
        {"array element object end", "[}"},
        {"array element no tag", "[~x]"},
        {"object key after fill", std::string("{:@\0a~}", 7)},
        {"object value where key expected", "{~}"},
        {"object array end where key expected", "{]"},
        {"object string chunk as key", std::string("{'\0a~}", 6)},
        {"member value integer run", std::string("{@\0a=\0", 6) + one + one + "}"},
        {"member value real run", std::string("{@\0a*\0", 6)},
        {"member value missing", std::string("{@\0a}", 5)},
        {"member value array end", std::string("{@\0a]", 5)},
        {"member value after empty key missing", "{^}"},
        {"key continued by a string chunk", std::string("{#\0a'\0b~}", 9)},
        {"key continued after fill", std::string("{#\0a:@\0b~}", 10)},
        {"key continued by an empty key", std::string("{#\0a^~}", 7)},
        {"string continued by a value", std::string("\"\0a~", 4)},
        {"string continued by an empty string", std::string("\"\0a`", 4)},
        {"string continued by a key chunk", std::string("\"\0a@\0b", 6)},
        {"root string continued after fill", std::string("\"\0a:'\0b", 7)},
        {"member string continued after fill", std::string("{@\0k\"\0a:'\0b}", 12)},
        {"more values than a body may hold", "[" + repeat("~", Decoder::maxValues) + "]"},
        {"run that passes the value bound",
         "[" + repeat("~", Decoder::maxValues - 2) + std::string("=\1", 2) + one + one + "]"},
        {"nested array too deep", repeat("[", Decoder::maxDepth + 1)},
        {"nested object too deep", repeat("{^", Decoder::maxDepth + 1)},
    };
    for (const Case& c : cases) {
        // The second decoding stops and resumes at every byte, so a rule enforced only within one
        // piece would be found out.
        EXPECT_EQ(decode(bytesOf(c.body)).consumed, -1) << c.rule;
        EXPECT_EQ(decode(bytesOf(c.body), 1).consumed, -1) << c.rule << " (byte by byte)";
    }
}

TEST(JboeDecoderTest, AcceptedForms) {
    Object ab;
    ab[0] = "ab";
    Object nested;
    nested["a"]["b"] = 1;
    Object twice;
    twice["k"] = 2;
    Object deep;
    // Walks maxDepth - 1 steps down from the root, creating an array on the way at each, then
    // makes the innermost an empty array. That gives maxDepth arrays in all; one more is refused
    // in the test above.
    Object* inner = &deep;
    for (std::size_t i = 1; i < Decoder::maxDepth; ++i)
        inner = &(*inner)[0];
    inner->resize(0);
    // The array counts as a value too, so this many undefined elements reach maxValues exactly.
    Object widest;
    widest.resize(Decoder::maxValues - 1);
    struct Case {
        const char* form;
        std::string body;
        Object value;
    } cases[] = {
        {"fill before a further string chunk", std::string("[\"\0a::'\0b]", 10), ab},
        {"short chunk before the last", std::string("\"\0a'\0b", 6), Object("ab")},
        {"fill before a member value", std::string("{@\0k::::?}", 10), Object()},
        {"fill anywhere before a number", std::string("[:::::::-") + one + "]", Object()},
        {"fill before a nested object", std::string("{@\0a:{@\0b-", 10) + one + "}}", nested},
        {"repeated key keeps the last value",
         std::string("{@\0k-", 5) + one + std::string("@\0k-", 4) + std::string(7, '\0') + '\2' + "}", twice},
        {"empty object", "{}", Object()},
        {"deepest allowed nesting", repeat("[", Decoder::maxDepth) + repeat("]", Decoder::maxDepth), deep},
        {"as many values as a body may hold", "[" + repeat("~", Decoder::maxValues - 1) + "]", widest},
    };
    // Two rows need a container as their value, filled in here by index: an object with k true for
    // the third row, an array holding 1 for the fourth. A row inserted above them shifts these
    // indices.
    cases[2].value["k"] = true;
    cases[3].value[0] = 1;
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
            Decoded d = decode(bytesOf(c.body), piece);
            EXPECT_EQ(d.consumed, static_cast<std::ptrdiff_t>(c.body.size())) << c.form;
            EXPECT_TRUE(d.complete) << c.form;
            EXPECT_EQ(d.value, c.value) << c.form;
        }
    }
}

TEST(JboeDecoderTest, StopsAfterTheRootValue) {
    Object target;
    Decoder decoder;
    decoder.reset(target);
    Bytes body = bytesOf("[~]~~");
    // The root array ends with the third byte, so feed reports 3 of 5 and leaves the rest to the
    // caller; the next call takes 0 instead of failing.
    EXPECT_EQ(decoder.feed(body.data(), body.size()), 3);
    EXPECT_TRUE(decoder.complete());
    EXPECT_EQ(decoder.feed(body.data() + 3, 2), 0);
    Object expected;
    expected[0];
    EXPECT_EQ(target, expected);

    // A value that ends exactly at the end of a piece consumes the whole piece.
    decoder.reset(target);
    EXPECT_EQ(decoder.feed(body.data(), 1), 1);
    EXPECT_FALSE(decoder.complete());
    EXPECT_EQ(decoder.feed(body.data() + 1, 2), 2);
    EXPECT_TRUE(decoder.complete());
}

TEST(JboeDecoderTest, FailureSticksUntilReset) {
    Object target(5);
    Decoder decoder;
    Bytes good = bytesOf("?");
    EXPECT_EQ(decoder.feed(good.data(), good.size()), -1); // never reset: nothing to fill
    decoder.reset(target);
    Bytes bad = bytesOf("[~x");
    EXPECT_EQ(decoder.feed(bad.data(), bad.size()), -1);
    // What arrived before the fault stays in the target.
    Object partial;
    partial[0];
    EXPECT_EQ(target, partial);
    EXPECT_EQ(decoder.feed(good.data(), good.size()), -1);
    EXPECT_FALSE(decoder.complete());
    decoder.reset(target);
    EXPECT_EQ(decoder.feed(good.data(), good.size()), 1);
    EXPECT_EQ(target, Object(true));
}

TEST(JboeDecoderTest, TargetIsOverwrittenAsTheValueArrives) {
    Object target;
    target["old"] = 1;
    Decoder decoder;
    decoder.reset(target);
    EXPECT_EQ(target.at("old"), Object(1)); // reset leaves the target alone
    Bytes body = bytesOf("[?");
    // Both bytes are used although the value has not ended: a short body is seen through complete,
    // not through the count.
    EXPECT_EQ(decoder.feed(body.data(), body.size()), 2);
    // Truncated: the array replaced the object and holds what has arrived.
    EXPECT_FALSE(decoder.complete());
    Object expected;
    expected[0] = true;
    EXPECT_EQ(target, expected);

    // A truncated number leaves its slot untouched until the last payload byte.
    Object number(3);
    decoder.reset(number);
    // Three fill bytes, the integer tag and seven of its eight payload bytes, 11 in all. The most
    // significant byte comes first, so a last byte of 9 completes the integer 9.
    Bytes head = bytesOf(std::string(":::-") + std::string(7, '\0'));
    EXPECT_EQ(decoder.feed(head.data(), head.size()), static_cast<std::ptrdiff_t>(head.size()));
    EXPECT_EQ(number, Object(3));
    std::uint8_t last = 9;
    EXPECT_EQ(decoder.feed(&last, 1), 1);
    EXPECT_EQ(number, Object(9));
}

// A target that already holds an array has its elements overwritten in place; whatever the
// body's value is, nothing of the old one may show through, whole or truncated.
TEST(JboeDecoderTest, ReusedArrayShowsOnlyTheNewValue) {
    // Nine elements: the integers 0 to 7, then an array with a string and a 5. Each whole body
    // decoded over it has four, so elements have to disappear as well as change.
    Object old;
    for (int i = 0; i < 8; ++i)
        old[static_cast<std::size_t>(i)] = i;
    old[8][0] = "inner";
    old[8][1] = 5;

    Object nested;
    nested[0] = 7;
    nested[1][0] = true;
    Object strings;
    strings[0] = "a";
    strings[1] = 2.5;
    // Slot 3 held an integer in the old array and now gets an undefined value, two different
    // arrays and the whole old array in turn.
    for (const Object& value : {Object(), nested, strings, old}) {
        Object whole;
        whole.resize(0);
        for (std::size_t i = 0; i < 3; ++i)
            whole[i] = static_cast<int>(i) + 40;
        whole[3] = value;
        Bytes body = encode(whole);

        Object target = old;
        Decoder decoder;
        decoder.reset(target);
        ASSERT_EQ(decoder.feed(body.data(), body.size()), static_cast<std::ptrdiff_t>(body.size()));
        EXPECT_TRUE(decoder.complete());
        EXPECT_EQ(target, whole);

        // Cut before the last element: only the first three have arrived.
        Object truncated = old;
        decoder.reset(truncated);
        Object firstThree = whole;
        firstThree.resize(3);
        Bytes head = encode(firstThree);
        head.pop_back(); // the array end
        // The test relies on the encoding of three elements, less its end byte, being the start of
        // the whole body; this confirms it before the bytes are fed.
        ASSERT_TRUE(std::equal(head.begin(), head.end(), body.begin()));
        EXPECT_EQ(decoder.feed(head.data(), head.size()), static_cast<std::ptrdiff_t>(head.size()));
        EXPECT_FALSE(decoder.complete());
        // The old array had nine elements, so the size must shrink even though no array end
        // arrived.
        EXPECT_EQ(truncated.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(truncated.at(i), whole.at(i));
    }
}

// Arrays hold their elements in one block that moves as it grows: containers that arrive while
// their array grows, and whose own contents keep arriving afterwards, must come out whole, in any
// cut and over a target whose old array was smaller or larger.
TEST(JboeDecoderTest, ContainersSurviveTheirArraysGrowing) {
    Object wide;
    for (std::size_t i = 0; i < 600; ++i) {
        // This reference holds only until wide grows, so it is taken anew for each element.
        Object& element = wide[i];
        const auto n = static_cast<std::int64_t>(i);
        // Four kinds take turns, so that nested arrays, objects, bare integers and empty arrays
        // lie side by side when the block moves.
        switch (i % 4) {
        case 0:
            element[0] = n;
            element[1] = "s" + std::to_string(i);
            element[2][0] = n;
            element[2][1] = 2.5;
            break;
        case 1:
            element["k"][0] = n;
            element["k"][1] = true;
            element["s"] = std::string(300, 'x'); // more than one chunk
            break;
        case 2:
            element = n; // numbers between containers
            break;
        default:
            element.resize(0);
        }
    }
    const Bytes body = encode(wide);
    // This old array has one element and the one in larger has 701, so the decoder must grow the
    // array in one case and drop 101 surplus elements in the other.
    Object smaller;
    smaller[0][0] = 1;
    Object larger = wide;
    larger[700]["left"] = "over";
    // Pieces of 1 and 7 bytes are shorter than an eight-byte number payload, so a number spans
    // several calls.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        const Decoded fresh = decode(body, piece);
        EXPECT_TRUE(fresh.complete);
        EXPECT_EQ(fresh.value, wide);
        for (const Object& old : {smaller, larger}) {
            Object target = old;
            Decoder decoder;
            decoder.reset(target);
            for (std::size_t offset = 0; offset < body.size(); offset += piece) {
                const std::size_t n = std::min(piece, body.size() - offset);
                // A feed that used fewer bytes than offered would mean that the value ended early.
                ASSERT_EQ(decoder.feed(body.data() + offset, n), static_cast<std::ptrdiff_t>(n));
            }
            EXPECT_TRUE(decoder.complete());
            EXPECT_EQ(target, wide);
        }
    }
}

} // namespace
