// Byte-exact vectors of the body encoding, checked in both directions so that the encoder and the
// decoder cannot agree on the same mistake.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>

#include "link/jboe/CodecSupport.h"
#include "link/jboe/Tags.h"

namespace {

using namespace jboe::testing;
using jboe::Object;
using jboe::ObjectType;

// Turns text such as "3F 7D" into the two bytes 3F and 7D. Tokens are split at white space only,
// so each byte needs its own token. std::stoul throws when a token does not begin with a
// hexadecimal number, so a mistyped vector of that sort fails loudly.
Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

Bytes& operator+=(Bytes& a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ":" is 3A, the byte that pads the gap before a number's tag so that the payload lands on its
// boundary.
Bytes fills(std::size_t n) {
    return Bytes(n, ':');
}

// Puts the most significant byte first: be64(9) gives seven 00 bytes and then 09. Reals go through
// it as their bit pattern, taken with std::bit_cast.
Bytes be64(std::uint64_t v) {
    Bytes out;
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    return out;
}

// resize(0) first makes the undefined value an array, so an empty list gives an empty array
// instead of an undefined value. Each item then goes to the index one past the end, where
// operator[] grows the array by one.
Object arrayOf(std::initializer_list<Object> items) {
    Object a;
    a.resize(0);
    for (const Object& item : items)
        a[a.size()] = item;
    return a;
}

Object emptyArray() {
    return arrayOf({});
}

// The decoded form of a value: empty objects arrive as undefined values.
void expectEncodes(const Object& value, const Bytes& body, const Object& decoded) {
    EXPECT_EQ(encode(value), body) << value;
    // With pieces of one byte the encoder has to stop and resume inside tags, lengths and
    // payloads, and the bytes must still be the same.
    EXPECT_EQ(encode(value, 1), body) << value;
    Decoded whole = decode(body);
    // The count proves that no byte of the body was left over, which a correct value alone would
    // not show.
    EXPECT_EQ(whole.consumed, static_cast<std::ptrdiff_t>(body.size())) << value;
    EXPECT_TRUE(whole.complete) << value;
    EXPECT_EQ(whole.value, decoded) << value;
    Decoded bytewise = decode(body, 1);
    EXPECT_TRUE(bytewise.complete) << value;
    EXPECT_EQ(bytewise.value, decoded) << value;
}

void expectEncodes(const Object& value, const Bytes& body) {
    expectEncodes(value, body, value);
}

TEST(JboeEncodingTest, Scalars) {
    Object emptyObject;
    // Without this the value would stay undefined and encode as 7E instead of 7B 7D.
    emptyObject.setType(ObjectType::object);
    // At position 0 a number takes three fills, so its tag is at 3 and its payload at 4, twelve
    // bytes in all. A string has a tag, its length minus one and its bytes: "ok" gives 27 01 6F
    // 6B. The empty string cannot be written that way and has the tag 60 to itself.
    struct Case {
        Object value;
        const char* bytes;
        Object decoded;
    } cases[] = {
        {Object(), "7E", Object()},
        {Object(true), "3F", Object(true)},
        {Object(false), "21", Object(false)},
        {Object(7), "3A 3A 3A 2D 00 00 00 00 00 00 00 07", Object(7)},
        {Object(-1), "3A 3A 3A 2D FF FF FF FF FF FF FF FF", Object(-1)},
        {Object(std::int64_t{0x0102030405060708}), "3A 3A 3A 2D 01 02 03 04 05 06 07 08",
         Object(std::int64_t{0x0102030405060708})},
        {Object(0.5), "3A 3A 3A 2B 3F E0 00 00 00 00 00 00", Object(0.5)},
        {Object(-2.0), "3A 3A 3A 2B C0 00 00 00 00 00 00 00", Object(-2.0)},
        {Object(""), "60", Object("")},
        {Object("ok"), "27 01 6F 6B", Object("ok")},
        {Object(std::string(1, '\0')), "27 00 00", Object(std::string(1, '\0'))},
        {emptyArray(), "5B 5D", emptyArray()},
        {emptyObject, "7B 7D", Object()},
    };
    for (const Case& c : cases)
        expectEncodes(c.value, hex(c.bytes), c.decoded);
}

TEST(JboeEncodingTest, WorkedExample) {
    Object v;
    v["id"] = 7;
    v["on"] = true;
    v["r"] = arrayOf({0.5, 0.25});
    v["s"] = "ok";
    v["v"] = arrayOf({1, 2});
    // The number after "id" starts at 5: two fills, the tag at 7, the payload at 8. The real run
    // starts at 25: five fills, tag and count at 30 and 31, the payload at 32. The integer run
    // starts at 60 and needs two fills for its payload to start at 64.
    Bytes body = hex("7B 40 01 69 64 3A 3A 2D 00 00 00 00 00 00 00 07 40 01 6F 6E 3F 40 00 72 5B"
                     " 3A 3A 3A 3A 3A 2A 01 3F E0 00 00 00 00 00 00 3F D0 00 00 00 00 00 00 5D"
                     " 40 00 73 27 01 6F 6B 40 00 76 5B 3A 3A 3D 01"
                     " 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 02 5D 7D");
    ASSERT_EQ(body.size(), 82u);
    // This already covers buffers of one byte, so the loop below starts at 2.
    expectEncodes(v, body);
    // Every cut of the output into two buffers gives the same bytes.
    for (std::size_t piece = 2; piece < body.size(); ++piece)
        EXPECT_EQ(encode(v, piece), body) << piece;
}

// Payloads land on their boundary measured from the start of the body, wherever the value starts.
TEST(JboeEncodingTest, FillAtEveryPositionModulo8) {
    // p = 1 + k: the value starts after "[" and k booleans. Expected fill counts per p = 1..8.
    const std::size_t plainFill[8] = {2, 1, 0, 3, 2, 1, 0, 3};   // (3 - p) mod 4
    // A run has two bytes before its payload, the tag and the count. For p = 1 one fill gives 1 +
    // 1 + 2 = 4.
    const std::size_t intRunFill[8] = {1, 0, 3, 2, 1, 0, 3, 2};  // (-2 - p) mod 4
    // Real runs go to a multiple of 8. For p = 1 five fills give 1 + 5 + 2 = 8; for p = 7 seven
    // are needed, 7 + 7 + 2 = 16.
    const std::size_t realRunFill[8] = {5, 4, 3, 2, 1, 0, 7, 6}; // (-2 - p) mod 8
    for (std::size_t k = 0; k < 8; ++k) {
        // Booleans serve as the lead-in because each takes exactly one byte and no fill, so k of
        // them move the tail by k positions.
        auto build = [&](std::initializer_list<Object> tail) {
            Object a = emptyArray();
            for (std::size_t i = 0; i < k; ++i)
                a[i] = true;
            for (const Object& t : tail)
                a[a.size()] = t;
            return a;
        };
        Bytes head = hex("5B");
        head += Bytes(k, '?');

        Bytes plainInt = head;
        plainInt += fills(plainFill[k]);
        plainInt += hex("2D");
        plainInt += be64(9);
        plainInt += hex("5D");
        expectEncodes(build({9}), plainInt);

        // A single real uses the same fills as a single integer: its payload is aligned to 4
        // bytes, and only a run of reals is aligned to 8.
        Bytes plainReal = head;
        plainReal += fills(plainFill[k]);
        plainReal += hex("2B");
        plainReal += be64(std::bit_cast<std::uint64_t>(1.5));
        plainReal += hex("5D");
        expectEncodes(build({1.5}), plainReal);

        Bytes intRun = head;
        intRun += fills(intRunFill[k]);
        intRun += hex("3D 01");
        intRun += be64(1);
        intRun += be64(2);
        intRun += hex("5D");
        expectEncodes(build({1, 2}), intRun);
        // Checks the fill table itself: head.size() is p, and the 2 stands for the tag and the
        // count.
        EXPECT_EQ((head.size() + intRunFill[k] + 2) % 4, 0u);

        Bytes realRun = head;
        realRun += fills(realRunFill[k]);
        realRun += hex("2A 01");
        realRun += be64(std::bit_cast<std::uint64_t>(1.0));
        realRun += be64(std::bit_cast<std::uint64_t>(2.0));
        realRun += hex("5D");
        expectEncodes(build({1.0, 2.0}), realRun);
        EXPECT_EQ((head.size() + realRunFill[k] + 2) % 8, 0u);
    }
}

TEST(JboeEncodingTest, StringAndKeyChunking) {
    std::string text;
    // The letters repeat every 26 bytes, which does not divide 256. A second chunk that wrongly
    // started again at offset 0 would therefore differ from the expected one, which starts with
    // "w".
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    struct Case {
        std::size_t length;
        // The length byte holds the length minus one, so a chunk carries 1 to 256 bytes. 300 bytes
        // become 256 with the tag 22, meaning that more follows, and 44 with the closing tag 27,
        // where 44 - 1 = 2B.
        const char* headers; // chunk headers in order, "tag length-1"
    } cases[] = {{1, "27 00"}, {255, "27 FE"}, {256, "27 FF"}, {257, "22 FF 27 00"}, {300, "22 FF 27 2B"}};
    for (const Case& c : cases) {
        std::string s = text.substr(0, c.length);
        // Chunk data follows each header: the first 256 bytes, then the rest.
        auto chunked = [&](std::uint8_t more, std::uint8_t last) {
            Bytes headers = hex(c.headers), body;
            // Headers come in pairs, so h moves by two, while offset follows the text: after FF it
            // is 256.
            for (std::size_t h = 0, offset = 0; h < headers.size(); h += 2) {
                body.push_back(headers[h] == '"' ? more : last);
                body.push_back(headers[h + 1]);
                std::size_t n = std::size_t{headers[h + 1]} + 1;
                body.insert(body.end(), s.begin() + offset, s.begin() + offset + n);
                offset += n;
            }
            return body;
        };
        expectEncodes(Object(s), chunked('"', '\''));

        // A key is chunked alike with its own tags.
        Object member;
        member[s] = true;
        Bytes keyed = hex("7B");
        keyed += chunked('#', '@');
        keyed += hex("3F 7D");
        expectEncodes(member, keyed);
    }
    // A length byte cannot express zero, so an empty key has a tag of its own, 5E, just as the
    // empty string has 60.
    Object emptyKey;
    emptyKey[""] = "";
    expectEncodes(emptyKey, hex("7B 5E 60 7D"));
}

TEST(JboeEncodingTest, RunSplitting) {
    struct Case {
        std::size_t count;
        std::vector<std::size_t> pieces; // run lengths in order; 1 is a plain number
    } cases[] = {{2, {2}}, {256, {256}}, {257, {256, 1}}, {258, {256, 2}}, {513, {256, 256, 1}}};
    for (ObjectType kind : {ObjectType::integer, ObjectType::real}) {
        // The count byte holds the run length minus one, which limits a run to 256 numbers. A
        // number left alone after a full run gets the plain tag instead of a run of one.
        for (const Case& c : cases) {
            Object a = emptyArray();
            for (std::size_t i = 0; i < c.count; ++i)
                a[i] = kind == ObjectType::integer ? Object(static_cast<int>(i)) : Object(i + 0.5);
            Bytes body = hex("5B");
            // Keeps counting across the pieces, so the second run of 258 numbers starts with value
            // 256 and not with 0 again.
            std::size_t next = 0;
            for (std::size_t n : c.pieces) {
                bool isInt = kind == ObjectType::integer;
                if (n == 1) {
                    // body.size() is the position where the number starts. After a full integer
                    // run the body has 1 + 1 + 2 + 2048 = 2052 bytes, so three fills put the tag
                    // at 2055 and the payload at 2056.
                    body += fills((3 + 8 - body.size() % 4) % 4);
                    body.push_back(isInt ? '-' : '+');
                } else {
                    std::size_t m = isInt ? 4 : 8;
                    // Starting from 2 * m keeps the unsigned subtraction from going below zero
                    // when body.size() % m is m - 1. For size 1 and m = 8 it gives 13 % 8 = 5
                    // fills.
                    body += fills((2 * m - 2 - body.size() % m) % m);
                    body.push_back(isInt ? '=' : '*');
                    body.push_back(static_cast<std::uint8_t>(n - 1));
                }
                for (std::size_t i = 0; i < n; ++i, ++next)
                    body += be64(isInt ? next : std::bit_cast<std::uint64_t>(next + 0.5));
            }
            body += hex("5D");
            expectEncodes(a, body);
        }
    }
}

TEST(JboeEncodingTest, OtherKindsBreakRuns) {
    // Neighbours of another kind, booleans included, end a run.
    Bytes mixed = hex("5B 3A 3A 2D");
    mixed += be64(1);
    // The first payload ends at 12, so three fills put this tag at 15 and the next payload at 16.
    mixed += hex("3A 3A 3A 2B");
    mixed += be64(std::bit_cast<std::uint64_t>(2.0));
    mixed += hex("3A 3A 3A 2D");
    mixed += be64(3);
    mixed += hex("5D");
    // 1 and 3 are both integers but not neighbours, so each is written as a plain number.
    expectEncodes(arrayOf({1, 2.0, 3}), mixed);

    Bytes broken = hex("5B 3A 3D 01"); // run at 1: one fill so that the payload starts at 4
    broken += be64(1);
    broken += be64(2);
    broken += hex("3F 3A 2A 01"); // "?" at 20, run at 21: one fill, the payload starts at 24
    broken += be64(std::bit_cast<std::uint64_t>(3.0));
    broken += be64(std::bit_cast<std::uint64_t>(4.0));
    broken += hex("5D");
    expectEncodes(arrayOf({1, 2, true, 3.0, 4.0}), broken);
}

// Arrays of plain numbers (every coil image) are written and read whole when the buffer holds them
// and tag by tag when it does not; both ways must give the same bytes and the same value, wherever
// the array starts, wherever the buffers cut and whatever kind breaks the numbers late.
TEST(JboeEncodingTest, PlainNumberArraysWholeOrStepwise) {
    // Integers start at -3 to include negative ones. The 0.25 keeps a fraction in each real.
    auto numbers = [](std::size_t count, bool real) {
        Object a = emptyArray();
        for (std::size_t i = 0; i < count; ++i)
            a[i] = real ? Object(i + 0.25) : Object(static_cast<std::int64_t>(i) - 3);
        return a;
    };
    std::vector<Object> inner;
    // The counts give a plain number, short runs, one full run, a full run with one number left
    // over, and a full run followed by a run of 44.
    for (bool real : {false, true})
        for (std::size_t count : {1u, 2u, 3u, 256u, 257u, 300u}) {
            inner.push_back(numbers(count, real));
            Object late = numbers(count, real); // another kind after the numbers
            late[count] = real ? Object(7) : Object(7.5);
            inner.push_back(late);
            Object text = numbers(count, real);
            text[count] = "end";
            inner.push_back(text);
        }
    for (const Object& array : inner) {
        for (std::size_t k = 0; k < 8; ++k) {
            // The array starts after "[" and k booleans, so at every position modulo 8.
            Object outer = emptyArray();
            for (std::size_t i = 0; i < k; ++i)
                outer[i] = true;
            outer[k] = array;
            // A one-byte buffer cannot hold a whole array, so this result comes from the tag by
            // tag way and serves as the reference for the others.
            const Bytes stepwise = encode(outer, 1);
            // Two empty results would compare equal, so an empty reference must stop the test.
            ASSERT_FALSE(stepwise.empty());
            EXPECT_EQ(encode(outer), stepwise) << k << " " << array.size();
            EXPECT_EQ(encode(array), encode(array, 1)) << array.size();
            // The arrays of one number fit into 64 bytes even after seven booleans, while 300
            // numbers have 2400 payload bytes and exceed the largest of these buffers.
            for (std::size_t piece : {9u, 64u, 517u, 2048u})
                EXPECT_EQ(encode(outer, piece), stepwise) << piece;
            for (std::size_t piece : {1u, 2u, 7u, 64u, 517u, 4096u}) {
                Decoded back = decode(stepwise, piece);
                EXPECT_TRUE(back.complete) << piece;
                EXPECT_EQ(back.value, outer) << piece;
            }
        }
    }
}

TEST(JboeEncodingTest, KeysInByteOrder) {
    Object v;
    v["a"] = 1;
    v["B"] = 2;
    // The value of "B" starts at 4, so three fills put its tag at 7 and its payload at 8.
    Bytes body = hex("7B 40 00 42 3A 3A 3A 2D"); // "B" (0x42) before "a" (0x61)
    body += be64(2);
    body += hex("40 00 61 2D"); // the value starts at 19, no fill
    body += be64(1);
    body += hex("7D");
    expectEncodes(v, body);
}

TEST(JboeEncodingTest, NestedContainers) {
    Object v;
    v["list"] = arrayOf({arrayOf({}), Object("x"), Object()});
    // Element 1 is a string, which operator[] with a key refuses. Once undefined, it can become an
    // object on the next line.
    v["list"][1].setType(ObjectType::undefined);
    v["list"][1]["k"] = false;
    expectEncodes(v, hex("7B 40 03 6C 69 73 74 5B 5B 5D 7B 40 00 6B 21 7D 7E 5D 7D"));
}

TEST(JboeEncodingTest, TagTypes) {
    struct Case {
        char byte;
        ObjectType kind;
    } cases[] = {{'~', ObjectType::undefined}, {'-', ObjectType::integer}, {'=', ObjectType::integer},
                 {'!', ObjectType::boolean},   {'?', ObjectType::boolean}, {'+', ObjectType::real},
                 {'*', ObjectType::real},      {'"', ObjectType::string},  {'\'', ObjectType::string},
                 {'`', ObjectType::string},    {'[', ObjectType::array},   {'{', ObjectType::object}};
    int tags = 0;
    for (int b = 0; b < 256; ++b) {
        ObjectType kind = jboe::tagType(static_cast<std::uint8_t>(b));
        if (kind != jboe::noTag) ++tags;
    }
    // Together with the table below, this proves that no byte outside the table has a type.
    EXPECT_EQ(tags, 12);
    for (const Case& c : cases)
        EXPECT_EQ(jboe::tagType(static_cast<std::uint8_t>(c.byte)), c.kind) << c.byte;
    // Fills, closing brackets and key tags are part of the encoding but do not begin a value, so
    // they must have no type.
    for (char other : {':', ']', '}', '^', '#', '@', 'x', '\0'})
        EXPECT_EQ(static_cast<int>(jboe::tagType(static_cast<std::uint8_t>(other))), -1) << other;
}

} // namespace
