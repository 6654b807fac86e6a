// Random trees through random buffer cuts on both sides: the bytes never depend on the cuts, and
// the decoded tree equals the original (empty objects arrive as undefined values).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "link/jboe/CodecSupport.h"

namespace {

using namespace jboe::testing;
using jboe::Decoder;
using jboe::Encoder;
using jboe::Object;
using jboe::ObjectType;

// Builds random trees from a seed. Every choice draws from the one generator, and the test takes
// its buffer cuts from it too, so adding or reordering a draw changes all later trees and cuts of
// that seed.
class TreeMaker {
public:
    explicit TreeMaker(unsigned seed) : random_(seed) {}

    // Returns the tree and, through `decoded`, the form it takes after a round trip.
    Object make(int depth, Object& decoded) {
        // At depth 0 only kinds 0 to 6 remain, none of which calls make again, so the recursion
        // ends.
        int kind = pick(0, depth > 0 ? 11 : 6); // 7 and 8 arrays, 9 to 11 objects
        switch (kind) {
        case 0:
            return decoded = Object();
        case 1:
            return decoded = Object(pick(0, 1) == 1);
        case 2:
            return decoded = Object(integer());
        case 3:
            return decoded = Object(real());
        case 4:
        case 5:
            return decoded = Object(text());
        case 6: {
            // Long number stretches cross the run limit; mixed ones break runs at random.
            Object a;
            a.resize(0);
            // One array in four is long. With 200 to 600 elements it can pass the limit of 256
            // numbers per run, while the others have at most 6.
            std::size_t n = pick(0, 3) == 0 ? pick(200, 600) : pick(0, 6);
            bool reals = pick(0, 1) == 1;
            for (std::size_t i = 0; i < n; ++i)
                a[i] = pick(0, 20) == 0 ? Object(true) : reals ? Object(real()) : Object(integer());
            return decoded = a;
        }
        case 7:
        case 8: {
            Object a, d;
            a.resize(0);
            d.resize(0);
            // d[i] adds the slot that the recursive call fills, so d grows in step with a.
            for (std::size_t i = 0, n = pick(0, 5); i < n; ++i)
                a[i] = make(depth - 1, d[i]);
            decoded = d;
            return a;
        }
        default: {
            Object o, d;
            o.setType(ObjectType::object);
            // Short random keys can repeat, the empty one above all. d[key] then hands out the
            // same slot again, make overwrites it, and o[key] is replaced as well, so both trees
            // keep the last value.
            for (std::size_t i = 0, n = pick(0, 5); i < n; ++i) {
                std::string key = text();
                Object value = make(depth - 1, d[key]);
                o[key] = value;
            }
            decoded = d; // stays undefined when no member was made
            return o;
        }
        }
    }

    // Both ends are included.
    std::size_t pick(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }

private:
    std::int64_t integer() {
        static const std::int64_t special[] = {0, -1, 1, std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max()};
        // One time in five a limit or a value near zero is taken, which 64 random bits would
        // hardly ever produce.
        if (pick(0, 4) == 0) return special[pick(0, 4)];
        return static_cast<std::int64_t>(random_());
    }

    double real() {
        static const double special[] = {0.0, -0.0, std::nan(""), std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::denorm_min()};
        if (pick(0, 4) == 0) return special[pick(0, 4)];
        return std::uniform_real_distribution<double>(-1e9, 1e9)(random_);
    }

    // One text in seven has 250 to 600 bytes and so can need two or three chunks of 256. All byte
    // values occur, zero included.
    std::string text() {
        std::size_t n = pick(0, 6) == 0 ? pick(250, 600) : pick(0, 4);
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(pick(0, 255));
        return s;
    }

    std::mt19937_64 random_;
};

TEST(JboeRoundTripTest, RandomTreesAndCuts) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        TreeMaker maker(seed);
        Object decodedForm;
        Object tree = maker.make(4, decodedForm);
        Bytes whole = encode(tree);
        ASSERT_FALSE(whole.empty()) << seed;

        Encoder encoder;
        encoder.reset(tree);
        Bytes cut;
        std::uint8_t buffer[64];
        // write returns the number of bytes written, 0 at the end and -1 on failure. Both stop the
        // loop, and a failure then shows as output that is too short.
        for (std::ptrdiff_t n; (n = encoder.write(buffer, maker.pick(1, sizeof buffer))) > 0;)
            cut.insert(cut.end(), buffer, buffer + n);
        ASSERT_EQ(cut, whole) << "seed " << seed;

        // The target starts with other content to show that decoding replaces it.
        Object target(std::string("stale"));
        Decoder decoder;
        decoder.reset(target);
        for (std::size_t offset = 0; offset < whole.size();) {
            std::size_t n = std::min(maker.pick(1, 70), whole.size() - offset);
            ASSERT_EQ(decoder.feed(whole.data() + offset, n), static_cast<std::ptrdiff_t>(n))
                << "seed " << seed;
            offset += n;
        }
        EXPECT_TRUE(decoder.complete()) << "seed " << seed;
        EXPECT_EQ(target, decodedForm) << "seed " << seed;
        // Values compare 0.0 and -0.0 as equal, so the bytes are compared too.
        EXPECT_EQ(encode(target), encode(decodedForm)) << "seed " << seed;
    }
}

TEST(JboeRoundTripTest, EncoderAndDecoderAreReusable) {
    Object first;
    // Index 300 makes an array of 301 elements, far too long for the 16-byte buffer, so the first
    // write cannot finish it.
    first["a"][300] = 1.5;
    Object second("second");
    Encoder encoder;
    encoder.reset(first);
    std::uint8_t buffer[16];
    ASSERT_GT(encoder.write(buffer, sizeof buffer), 0); // abandoned half-way
    encoder.reset(second);
    Bytes out;
    for (std::ptrdiff_t n; (n = encoder.write(buffer, sizeof buffer)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    EXPECT_EQ(out, encode(second));
    // After the end, further calls keep returning 0.
    EXPECT_EQ(encoder.write(buffer, sizeof buffer), 0);

    Bytes body = encode(first);
    Object target;
    Decoder decoder;
    decoder.reset(target);
    ASSERT_EQ(decoder.feed(body.data(), 10), 10); // abandoned half-way
    Object other;
    // The abandoned body left an object and an array open; reset must forget both, or the string
    // would land inside them.
    decoder.reset(other);
    ASSERT_EQ(decoder.feed(out.data(), out.size()), static_cast<std::ptrdiff_t>(out.size()));
    EXPECT_EQ(other, second);
}

// A tree changed while it is written cannot be encoded; the encoder must say so, not read a
// payload of the wrong kind or past the end.
TEST(JboeRoundTripTest, TreeChangedDuringEncodingFails) {
    for (bool shrink : {false, true}) {
        Object a;
        for (int i = 0; i < 4; ++i)
            a[i] = i;
        Encoder encoder;
        encoder.reset(a);
        std::uint8_t buffer[8];
        ASSERT_EQ(encoder.write(buffer, 8), 8); // "[", fill, run header, half of the first payload
        // The run header already written announces four integers. Shrinking takes away the last
        // two, and the other case puts a string in place of the third.
        if (shrink)
            a.resize(2);
        else
            a[2] = "no longer a number";
        std::ptrdiff_t n;
        // Calls may still deliver bytes of the numbers that are intact. The loop stops at 0 or -1,
        // and only -1 reports the failure.
        while ((n = encoder.write(buffer, 8)) > 0) {
        }
        EXPECT_EQ(n, -1) << shrink;
    }
}

} // namespace
