/*
 * Checks the value type on its own, without encoding anything: which kind a value takes, how it is
 * read and changed, and how it compares, copies, moves and prints. An undefined value turns into
 * an array or an object when it is indexed with [] or resized, while at() and size() refuse it.
 * Refused accesses are mostly compared by their exact message, which messageOf catches, and
 * printed values go through textOf. Each test builds its own values, so the tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "link/jboe/Object.h"

namespace {

using jboe::BadAccess;
using jboe::BadConversion;
using jboe::Object;
using jboe::ObjectType;

std::string textOf(const Object& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Also returns the text of a BadConversion, which can be caught here as a BadAccess. An exception
// of another type passes through and fails the test. The closing text equals none of the expected
// messages, so a call that does not throw fails the comparison.
template <typename F> std::string messageOf(F&& f) {
    try {
        f();
    } catch (const BadAccess& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(JboeObjectTest, TypeNames) {
    const char* names[] = {"undefined", "integer", "boolean", "real", "string", "array", "object"};
    // The index is cast to the enumeration, so the names must stand in the order of the enumerator
    // values 0 to 6.
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(Object::typeName(static_cast<ObjectType>(i)), names[i]);
    // Values just outside the range must give a name as well, instead of reading past the names.
    EXPECT_STREQ(Object::typeName(static_cast<ObjectType>(7)), "undefined");
    EXPECT_STREQ(Object::typeName(static_cast<ObjectType>(-1)), "undefined");
}

TEST(JboeObjectTest, ConstructionGivesTheKind) {
    EXPECT_EQ(Object().type(), ObjectType::undefined);
    EXPECT_EQ(Object(std::int64_t{1}).type(), ObjectType::integer);
    EXPECT_EQ(Object(5).type(), ObjectType::integer);
    EXPECT_EQ(Object(5u).type(), ObjectType::integer);
    EXPECT_EQ(Object(true).type(), ObjectType::boolean);
    EXPECT_EQ(Object(0.5).type(), ObjectType::real);
    EXPECT_EQ(Object(std::string("x")).type(), ObjectType::string);
    // A literal must not decay to a pointer and become a boolean.
    EXPECT_EQ(Object("abc").asStringRef(), "abc");
    // The length is given because a string built from the bare literal would stop at the zero byte
    // and hold only "a".
    EXPECT_EQ(Object(std::string("a\0b", 3)).asStringRef().size(), 3u);
}

TEST(JboeObjectTest, TypedGettersRefuseOtherKinds) {
    // Getters do not convert, not even an integer to a real. The message names the held kind first
    // and the wanted kind second.
    EXPECT_EQ(messageOf([] { Object(3).asReal(); }), "cannot use 'integer' type as a 'real'");
    EXPECT_THROW(Object(3).asReal(), BadConversion);
    EXPECT_EQ(messageOf([] { Object(1.0).asInt(); }), "cannot use 'real' type as a 'integer'");
    EXPECT_EQ(messageOf([] { Object("7").asInt64(); }), "cannot use 'string' type as a 'integer'");
    EXPECT_EQ(messageOf([] { Object(1).asBool(); }), "cannot use 'integer' type as a 'boolean'");
    EXPECT_EQ(messageOf([] { Object(true).asString(); }), "cannot use 'boolean' type as a 'string'");
    EXPECT_EQ(messageOf([] { Object().asStringRef(); }), "cannot use 'undefined' type as a 'string'");

    // asInt keeps the low 32 bits and does not check the range: 2^32 + 5 comes out as 5.
    EXPECT_EQ(Object((std::int64_t{1} << 32) + 5).asInt(), 5);
    EXPECT_EQ(Object(std::int64_t{-1}).asInt(), -1);
    EXPECT_EQ(Object(std::numeric_limits<std::int64_t>::min()).asInt64(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(Object(true).asBool());
    EXPECT_EQ(Object(0.25).asReal(), 0.25);
    Object s("held");
    // Equal addresses show that the reference is to the held string and not to a fresh copy.
    EXPECT_EQ(&s.asStringRef(), &s.asStringRef());
    EXPECT_EQ(s.asString(), "held");
}

TEST(JboeObjectTest, ArrayAccess) {
    EXPECT_EQ(messageOf([] { Object("s").size(); }), "cannot use 'string' type as a 'array'");
    EXPECT_EQ(messageOf([] { Object().size(); }), "cannot use 'undefined' type as a 'array'");

    Object two;
    two.resize(2);
    // Unlike operator[], at() does not grow the array; it throws and names both the index and the
    // length.
    EXPECT_EQ(messageOf([&] { two.at(3); }), "no element '3' in array of length 2");
    EXPECT_EQ(messageOf([] { Object().at(std::size_t{0}); }), "cannot use 'undefined' type as a 'array'");

    Object grown;
    // Writing index 4 of an undefined value makes it an array of five undefined elements. The
    // reference must be to the new last one.
    Object& last = grown[4];
    EXPECT_EQ(grown.size(), 5u);
    EXPECT_EQ(&last, &grown.at(4));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(grown.at(i).type(), ObjectType::undefined);
    grown[1] = 9;
    EXPECT_EQ(grown[1].asInt(), 9);
    EXPECT_EQ(grown.size(), 5u);

    Object flag(true);
    EXPECT_EQ(messageOf([&] { flag[0]; }), "cannot use 'boolean' type as a 'array'");
    // The refused access must leave the value as it was, not already turned into an array.
    EXPECT_EQ(flag, Object(true));

    // An index at the very top of the range must not wrap around to an empty array.
    Object huge;
    // One element is needed to notice the wrap: the length for the top index would be the maximum
    // plus one, which is 0, and the array would lose that element.
    huge.resize(1);
    EXPECT_THROW(huge[std::numeric_limits<std::size_t>::max()], BadAccess);
    EXPECT_EQ(huge.size(), 1u);
}

TEST(JboeObjectTest, Resize) {
    Object text("abc");
    // Where operator[] refuses a string, resize drops it and makes an array of undefined elements.
    EXPECT_EQ(text.resize(2), 2u);
    EXPECT_EQ(text.type(), ObjectType::array);
    EXPECT_EQ(text.at(1), Object());

    Object three;
    three[0] = 1;
    three[1] = 2;
    three[2] = 3;
    EXPECT_EQ(three.resize(1), 1u);
    EXPECT_EQ(three.at(0), Object(1));
    EXPECT_EQ(three.resize(0), 0u);
    // size() refuses an undefined value, so this also shows that an emptied array is still an
    // array.
    EXPECT_EQ(three.size(), 0u);
}

TEST(JboeObjectTest, ObjectAccess) {
    Object members;
    // The lookup alone adds the member, with an undefined value, and makes the undefined value an
    // object.
    Object& k = members["k"];
    EXPECT_EQ(k.type(), ObjectType::undefined);
    EXPECT_EQ(members.type(), ObjectType::object);
    EXPECT_EQ(std::distance(members.membersBegin(), members.membersEnd()), 1);

    EXPECT_EQ(messageOf([&] { members.at("x"); }), "no member 'x' in object");
    EXPECT_EQ(messageOf([&] { members.at(std::string("x")); }), "no member 'x' in object");
    EXPECT_EQ(messageOf([] { Object(2)["k"]; }), "cannot use 'integer' type as a 'object'");
    EXPECT_EQ(messageOf([] { Object().at("k"); }), "cannot use 'undefined' type as a 'object'");
    EXPECT_EQ(messageOf([] { Object().membersBegin(); }), "cannot use 'undefined' type as a 'object'");

    Object five;
    five["a"] = 5;
    // insert does not overwrite: "a" keeps 5, and the returned iterator points to the member
    // already there.
    auto kept = five.insert("a", Object(1));
    EXPECT_EQ(kept->second, Object(5));
    five.insert("b", Object(2));
    EXPECT_EQ(five.at("b"), Object(2));
    EXPECT_THROW(Object("s").insert("a", Object(1)), BadAccess);

    // A value inserted into itself is copied as it was before the insertion.
    Object self;
    self["x"] = 1;
    self.insert("copy", self);
    EXPECT_EQ(self.at("copy").at("x"), Object(1));
    // The copy holds only "x". Had it been taken after the insertion, it would have a "copy"
    // member too.
    EXPECT_THROW(self.at("copy").at("copy"), BadAccess);

    // Members come out in byte order whatever order they went in.
    Object order;
    for (const char* key : {"b", "a", "B", ""})
        order[key] = 0;
    std::string keys;
    for (auto m = order.membersBegin(); m != order.membersEnd(); ++m)
        keys += "<" + m->first + ">";
    // Comparison is by byte value, so "B" (0x42) comes before "a" (0x61) and the empty key comes
    // first. The encoding tests expect the same order.
    EXPECT_EQ(keys, "<><B><a><b>");
}

TEST(JboeObjectTest, SetType) {
    Object v(3);
    // False means that the kind was already the requested one, and the 3 is kept. A real change
    // returns true and leaves the empty value of the new kind.
    EXPECT_FALSE(v.setType(ObjectType::integer));
    EXPECT_EQ(v, Object(3));
    EXPECT_TRUE(v.setType(ObjectType::array));
    EXPECT_EQ(v.size(), 0u);
    EXPECT_TRUE(v.setType(ObjectType::undefined));
    EXPECT_EQ(v, Object());
    EXPECT_TRUE(v.setType(ObjectType::object));
    EXPECT_EQ(v.membersBegin(), v.membersEnd());
    EXPECT_TRUE(v.setType(ObjectType::string));
    EXPECT_EQ(v.asStringRef(), "");
}

TEST(JboeObjectTest, Equality) {
    double nan = std::nan("");
    // A NaN equals a NaN here, unlike with the built-in ==, so trees that hold one can still be
    // compared.
    EXPECT_EQ(Object(nan), Object(nan));
    // Comparing values therefore cannot show that the sign of a zero was lost; only the encoded
    // bytes can.
    EXPECT_EQ(Object(0.0), Object(-0.0));
    EXPECT_NE(Object(1), Object(1.0));
    EXPECT_NE(Object(1), Object(2));
    EXPECT_NE(Object(true), Object(false));
    EXPECT_NE(Object("ab"), Object(std::string("ab\0", 3)));
    EXPECT_EQ(Object(), Object());
    EXPECT_NE(Object(), Object(false));

    Object first, second;
    first["x"] = 1;
    first["y"] = "s";
    second["y"] = "s";
    second["x"] = 1;
    EXPECT_EQ(first, second);
    second["x"] = 2;
    EXPECT_NE(first, second);
    second["x"] = 1;
    // The bare lookup adds "z" as an undefined member, which is enough to make the objects differ.
    second["z"];
    EXPECT_NE(first, second);

    Object a, b;
    a[0] = 1;
    b[0] = 1;
    EXPECT_EQ(a, b);
    b[1];
    EXPECT_NE(a, b);
}

TEST(JboeObjectTest, CopiesAreDeep) {
    Object tree;
    tree["list"][0] = "a";
    tree["list"][1]["deep"] = 2;
    Object copy(tree);
    Object assigned;
    assigned = tree;
    // Both changes come after the copies were made; a shared node would let them show through in
    // copy or assigned.
    tree["list"][1]["deep"] = 3;
    tree["list"][0] = "changed in place";
    EXPECT_EQ(copy.at("list").at(1).at("deep"), Object(2));
    EXPECT_EQ(assigned.at("list").at(0), Object("a"));
    EXPECT_EQ(assigned, copy);

    Object moved(std::move(copy));
    EXPECT_EQ(moved, assigned);
    EXPECT_EQ(copy.type(), ObjectType::undefined); // NOLINT(bugprone-use-after-move)
}

TEST(JboeObjectTest, AssigningOwnMember) {
    Object v;
    v["inner"][0] = 1;
    v["inner"][1] = "two";
    Object expected = v.at("inner");
    // The source is part of the value being replaced, so it must be copied out before the old
    // content is released.
    v = v.at("inner");
    EXPECT_EQ(v, expected);

    Object w;
    w[0]["inner"] = "s";
    // The same with a move: w is an array and ends up as the object that was its element 0.
    w = std::move(w[0]);
    EXPECT_EQ(w.at("inner"), Object("s"));

    Object self("x");
    const Object& alias = self;
    self = alias;
    EXPECT_EQ(self, Object("x"));
}

// An array lives in its value, so moving or assigning one moves its element block with it.
TEST(JboeObjectTest, ArraysMoveAndAssignWithTheirElements) {
    Object a;
    a[0] = 1;
    a[1][0] = "nested";
    a[1][1] = 2.5;
    a[2]["key"] = true;
    const Object expected = a;

    Object moved(std::move(a));
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(a.type(), ObjectType::undefined); // NOLINT(bugprone-use-after-move)
    // A value that was moved from can be assigned again.
    a = std::move(moved);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(moved.type(), ObjectType::undefined); // NOLINT(bugprone-use-after-move)

    const Object& alias = a;
    a = alias;
    EXPECT_EQ(a, expected);
    Object& same = a;
    // Moving a value onto itself must keep it, which is more than the standard library promises
    // for most of its own types.
    a = std::move(same);
    EXPECT_EQ(a, expected);

    // Taking an element of the array itself: the element outlives the block it was part of.
    Object b = expected;
    b = b.at(1);
    EXPECT_EQ(b, expected.at(1));
    Object c = expected;
    c = std::move(c[1]);
    EXPECT_EQ(c, expected.at(1));

    Object d = expected;
    d[0] = d.at(1);
    // Overwriting the source afterwards shows that element 0 holds its own copy of the nested
    // array.
    d[1] = 7;
    EXPECT_EQ(d.at(0), expected.at(1));
    EXPECT_EQ(d.at(1), Object(7));
}

// Numbers, booleans and undefined elements are released without their destructor; the strings,
// arrays and objects among them still are (ASan reports any that is not).
TEST(JboeObjectTest, MixedElementsAreReleased) {
    Object a;
    for (int i = 0; i < 40; ++i) {
        // The strings have 64 characters, too long for the usual in-place storage of std::string,
        // so each one owns heap memory that would leak if its destructor were skipped.
        switch (i % 6) {
        case 0:
            a[i] = i;
            break;
        case 1:
            a[i] = std::string(64, 'x');
            break;
        case 2:
            a[i][0] = std::string(64, 'y');
            break;
        case 3:
            a[i]["k"] = std::string(64, 'z');
            break;
        case 4:
            a[i] = 0.5;
            break;
        default:
            a[i];
        }
    }
    Object copy = a;
    EXPECT_EQ(copy, a);
    // Releases elements 3 to 39, a mix of all six cases, and must leave 0 to 2 untouched.
    a.resize(3);
    EXPECT_EQ(a.at(1), Object(std::string(64, 'x')));
    EXPECT_EQ(a.at(2).at(0), Object(std::string(64, 'y')));
    // Changing the kind releases all 40 elements of the copy at once and leaves the integer 0.
    copy.setType(ObjectType::integer);
    EXPECT_EQ(copy, Object(0));
}

TEST(JboeObjectTest, TextForm) {
    Object v;
    v["b"][0] = 1;
    v["b"][1] = true;
    v["a"] = "x";
    EXPECT_EQ(textOf(v), "{\"a\": \"x\", \"b\": [1, true]}");
    Object empty;
    empty.resize(0);
    EXPECT_EQ(textOf(empty), "[]");
    EXPECT_EQ(textOf(Object()), "undefined");
    EXPECT_EQ(textOf(Object(false)), "false");
    EXPECT_EQ(textOf(Object(-12)), "-12");
    EXPECT_EQ(textOf(Object(0.5)), "0.5");
    // Reals are printed with the stream's default six significant digits, so this text does not
    // give back the exact number.
    EXPECT_EQ(textOf(Object(1234567.0)), "1.23457e+06");
    EXPECT_EQ(textOf(Object(0.0001)), "0.0001");
    // Quotes inside a string are not escaped, so the text form is for reading and cannot be parsed
    // back reliably.
    EXPECT_EQ(textOf(Object("q\"q")), "\"q\"q\"");
    Object nested;
    nested["k"];
    nested["k"].setType(ObjectType::object);
    EXPECT_EQ(textOf(nested), "{\"k\": {}}");
}

} // namespace
