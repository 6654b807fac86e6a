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

TEST(JsonHelpersTest, StringValueAndDumpOfNonContainers) {
    JsonRef root(parse(R"({"x": {"z": 1}})"));
    json_t* z = json_object_get(json_object_get(root.value, "x"), "z");
    EXPECT_EQ(jsonStringValue(z), "");
    EXPECT_EQ(jsonStringValue(nullptr), "");
    std::string text = "unchanged";
    jsonDumpToString(z, text);
    EXPECT_EQ(text, "");
}

} // namespace
