/*
 * Pins the placeholder rules for message texts with a table of texts, inserts and expected
 * results, from reordered and missing inserts to a text cut off by "%0".
 */
#include <gtest/gtest.h>

#include "platform/MessageInserts.h"

namespace {

TEST(MessageInsertsTest, NumberedInsertsAndPercentRules) {
    struct Case {
        const char* text;
        std::vector<std::string> inserts;
        const char* expected;
    };
    // "%10" reads both digits and yields the tenth insert, not the first one followed by "0".
    // Inserted text is not expanded again, so a "%2" inside an insert stays.
    const Case cases[] = {
        {"Invalid value '%1' for method '%2', parameter '%3'.",
         {"0", "Init", "Res"},
         "Invalid value '0' for method 'Init', parameter 'Res'."},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"An internal error has occurred: %s.", {"x"}, "An internal error has occurred: s."},
        {"100%% sure", {}, "100% sure"},
        {"cut%0 here", {}, "cut"},
        {"missing '%1'", {}, "missing ''"},
        {"tail %", {}, "tail "},
        {"%10!", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten!"},
        {"%1", {"%2 stays"}, "%2 stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandMessageInserts(c.text, c.inserts), c.expected) << c.text;
}

} // namespace
