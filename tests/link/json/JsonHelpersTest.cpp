/*
 * Checks the JSON path, string, dump and collect helpers against small jansson trees parsed from
 * literals. A test keeps its tree in an owning wrapper and reads nodes out of it as borrowed
 * pointers, which stay valid only while that tree lives. The tables pair an input with its
 * expected result, where a null or empty result stands for a lookup that found nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "link/json/JsonHelpers.h"

namespace {

// Owns one reference and drops it at scope end; json_decref accepts null, so a failed parse is
// harmless here. Don't copy it: each copy would drop the same reference again.
struct JsonRef {
    explicit JsonRef(json_t* v) : value(v) {}
    ~JsonRef() { json_decref(value); }
    json_t* value;
};

// Returns a new reference the caller must release, or null for malformed text. With flags 0
// jansson also refuses a top-level value that is neither array nor object.
json_t* parse(const char* text) {
    return json_loads(text, 0, nullptr);
}

// "[n]" indexes an array and "{n}" the members of an object in order, so "{1}" is "c" here. An
// index may be hexadecimal and lack its closing bracket: "[0x1" picks the second element, whose
// "b" is 2.
TEST(JsonHelpersTest, PathForms) {
    JsonRef root(parse(R"({"a": [{"b": 1}, {"b": 2}], "c": {"d": "x"}})"));
    struct Case {
        const char* path;
        const char* dumped; // nullptr: no value
    } cases[] = {{"a/[1]/b", "2"},   {"a/[2]/b", nullptr}, {"a/[-1]/b", nullptr}, {"a/x", nullptr},
                 {"{1}/d", "\"x\""}, {"{2}", nullptr},     {"a/[0x1/b", "2"},     {"c/", nullptr},
                 {"", nullptr},      {"c/d/e", nullptr},   {"[0]", nullptr}};
    for (const auto& c : cases) {
        json_t* v = jsonGetAtPath(c.path, root.value);
        if (!c.dumped) {
            EXPECT_EQ(v, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.path;
        // The results are bare numbers and strings, which jansson encodes only with this flag. The
        // returned text is malloc'd, hence the free below.
        char* text = json_dumps(v, JSON_ENCODE_ANY);
        EXPECT_STREQ(text, c.dumped) << c.path;
        free(text);
    }
}

TEST(JsonHelpersTest, SetStringAddsThenReplacesInPlace) {
    JsonRef root(json_object());
    json_t* added = jsonSetStringAtPath("103", "1.2.3", root.value);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(jsonStringValue(json_object_get(root.value, "103")), "1.2.3");
    // The same node comes back, so pointers a caller already holds see the new text.
    EXPECT_EQ(jsonSetStringAtPath("103", "1.2.4", root.value), added);
    EXPECT_EQ(jsonStringValue(added), "1.2.4");
    std::string text;
    jsonDumpToString(root.value, text);
    EXPECT_EQ(text, R"({"103": "1.2.4"})");
}

TEST(JsonHelpersTest, SetStringRefusals) {
    JsonRef array(json_array());
    EXPECT_EQ(jsonSetStringAtPath("1", "x", array.value), nullptr) << "a non-object root gets nothing added";
    JsonRef root(parse(R"({"n": 5})"));
    json_t* n = json_object_get(root.value, "n");
    // A non-null result therefore doesn't prove that the string was stored.
    EXPECT_EQ(jsonSetStringAtPath("n", "x", root.value), n) << "a non-string node is left as it is";
    EXPECT_TRUE(json_is_integer(n));
    // These bytes are not valid UTF-8, so no string node can be made and the key must not appear
    // either.
    EXPECT_EQ(jsonSetStringAtPath("bad", "\xff\xfe", root.value), nullptr);
    EXPECT_EQ(json_object_get(root.value, "bad"), nullptr);
}

TEST(JsonHelpersTest, StringValueAndDumpOfNonContainers) {
    JsonRef root(parse(R"({"x": {"z": 1}})"));
    json_t* z = json_object_get(json_object_get(root.value, "x"), "z");
    EXPECT_EQ(jsonStringValue(z), "");
    EXPECT_EQ(jsonStringValue(nullptr), "");
    // Starts non-empty to show that the dump clears its output even when it writes nothing.
    std::string text = "unchanged";
    jsonDumpToString(z, text);
    EXPECT_EQ(text, "");
}

// The map yields its keys sorted, so expected lists are alphabetical, not in walk order.
std::vector<std::string> names(const std::map<std::string, json_t*>& members) {
    std::vector<std::string> out;
    for (const auto& [name, value] : members)
        out.push_back(name);
    return out;
}

TEST(JsonHelpersTest, CollectMembersWalksNestedObjectsDepthFirst) {
    JsonRef root(parse(R"({"x": {"z": 1}, "y": 2})"));
    std::map<std::string, json_t*> members;
    EXPECT_TRUE(jsonCollectMembers(members, root.value));
    EXPECT_EQ(names(members), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(json_integer_value(members["z"]), 1);

    // A later occurrence overwrites an earlier one. In the third case the walk meets the inner "y"
    // (1) before the outer one (3), so 3 remains.
    struct Case {
        const char* text;
        const char* name;
        json_int_t value; // of the last occurrence in depth-first order
    } cases[] = {{R"({"x": {"y": 7}, "y": 2})", "y", 2},
                 {R"({"y": 2, "x": {"y": 7}})", "y", 7},
                 {R"({"a": {"b": {"y": 1}, "y": 3}})", "y", 3},
                 {R"({"a": {"y": 3, "b": {"y": 1}}})", "y", 1}};
    for (const Case& c : cases) {
        JsonRef tree(parse(c.text));
        std::map<std::string, json_t*> found;
        EXPECT_TRUE(jsonCollectMembers(found, tree.value)) << c.text;
        EXPECT_EQ(json_integer_value(found[c.name]), c.value) << c.text;
    }

    JsonRef withArray(parse(R"({"arr": [{"hidden": 1}]})"));
    std::map<std::string, json_t*> outer{{"kept", nullptr}};
    EXPECT_TRUE(jsonCollectMembers(outer, withArray.value));
    EXPECT_EQ(names(outer), (std::vector<std::string>{"arr", "kept"}))
        << "arrays are not entered, the map is added to";
    JsonRef array(parse("[{\"a\": 1}]"));
    EXPECT_TRUE(jsonCollectMembers(outer, array.value));
    EXPECT_TRUE(jsonCollectMembers(outer, nullptr));
    EXPECT_EQ(outer.size(), 2u) << "a value that is no object adds nothing";
}

TEST(JsonHelpersTest, CollectMembersStopsAtItsLimit) {
    // Four members walked ("a" twice); the names "a", "bb" and "ccc" copied once each, 6 bytes. A
    // limit that runs out leaves members at 0 when the walk, not the names, passed it.
    JsonRef root(parse(R"({"a": 1, "bb": {"a": 2, "ccc": 3}})"));
    // The walk goes a, bb, a, ccc. With {3, 6} the fourth member finds no count left, after 1 + 2
    // bytes were spent, leaving {0, 3}. With {4, 5} "ccc" needs 3 bytes where 2 remain, and its
    // member is not deducted, leaving {1, 2}.
    struct Case {
        JsonCollectLimit limit;
        bool whole;
        JsonCollectLimit left;
    } cases[] = {
        {{4, 6}, true, {0, 0}}, {{10, 10}, true, {6, 4}}, {{3, 6}, false, {0, 3}}, {{4, 5}, false, {1, 2}}};
    for (const Case& c : cases) {
        std::map<std::string, json_t*> members;
        // The call counts this down in place, so each case works on a copy.
        JsonCollectLimit limit = c.limit;
        EXPECT_EQ(jsonCollectMembers(members, root.value, limit), c.whole)
            << c.limit.members << " " << c.limit.keyBytes;
        EXPECT_EQ(limit.members, c.left.members) << c.limit.members << " " << c.limit.keyBytes;
        EXPECT_EQ(limit.keyBytes, c.left.keyBytes) << c.limit.members << " " << c.limit.keyBytes;
    }
}

} // namespace
