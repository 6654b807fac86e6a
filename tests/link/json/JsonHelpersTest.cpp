#include <gtest/gtest.h>

#include "link/json/JsonHelpers.h"

namespace {

struct JsonRef {
    explicit JsonRef(json_t* v) : value(v) {}
    ~JsonRef() { json_decref(value); }
    json_t* value;
};

json_t* parse(const char* text) { return json_loads(text, 0, nullptr); }

TEST(JsonHelpersTest, PathForms) {
    JsonRef root(parse(R"({"a": [{"b": 1}, {"b": 2}], "c": {"d": "x"}})"));
    struct Case {
        const char* path;
        const char* dumped; // nullptr: no value
    } cases[] = {{"a/[1]/b", "2"},     {"a/[2]/b", nullptr}, {"a/[-1]/b", nullptr}, {"a/x", nullptr},
                 {"{1}/d", "\"x\""},  {"{2}", nullptr},     {"a/[0x1/b", "2"},     {"c/", nullptr},
                 {"", nullptr},        {"c/d/e", nullptr},   {"[0]", nullptr}};
    for (const auto& c : cases) {
        json_t* v = jsonGetAtPath(c.path, root.value);
        if (!c.dumped) {
            EXPECT_EQ(v, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.path;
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
    EXPECT_EQ(jsonSetStringAtPath("n", "x", root.value), n) << "a non-string node is left as it is";
    EXPECT_TRUE(json_is_integer(n));
    EXPECT_EQ(jsonSetStringAtPath("bad", "\xff\xfe", root.value), nullptr);
    EXPECT_EQ(json_object_get(root.value, "bad"), nullptr);
}

TEST(JsonHelpersTest, CollectMembersAndStringValue) {
    JsonRef root(parse(R"({"x": {"z": 1, "y": 7}, "y": 2, "arr": [{"hidden": 1}]})"));
    std::map<std::string, json_t*> members;
    jsonCollectMembers(members, root.value);
    std::vector<std::string> names;
    for (auto& [name, value] : members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"arr", "x", "y", "z"}));
    EXPECT_EQ(json_integer_value(members["y"]), 2) << "last occurrence in depth-first order wins";
    EXPECT_EQ(jsonStringValue(members["z"]), "");
    EXPECT_EQ(jsonStringValue(nullptr), "");
    std::string text = "unchanged";
    jsonDumpToString(members["z"], text);
    EXPECT_EQ(text, "");
}

} // namespace
