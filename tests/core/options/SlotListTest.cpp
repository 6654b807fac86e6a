#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/options/SlotList.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"

namespace {

using Lists = std::vector<std::string>;
using Map = std::map<std::string, std::string>;

TEST(SlotListTest, ListsAndMaps) {
    struct Row {
        std::string value;
        Lists lists;
        Map map;
    };
    const Row rows[] = {
        {"(101,102,205)", {"1,2", "5"}, {}},
        {"(101-103=x,105)", {"1,2,3,5"}, {{"101", "x"}, {"102", "x"}, {"103", "x"}}},
        {"(7)", {"7"}, {}},
        // Without parentheses the first character is taken as the opening one.
        {"101", {"1"}, {}},
        {"(205,101)", {"1", "5"}, {}},
        {"(101=a,102=)", {"1,2"}, {{"101", "a"}, {"102", ""}}},
        {"(101-102=)", {"1,2"}, {}},
        // A range stays on the mainframe of its start.
        {"(198-201)", {"98,99,0,1"}, {}},
        {"(101=a-b)", {"1"}, {{"101", "a-b"}}},
        {"(101,102", {"1,2"}, {}},
        {"(9999)", {"99"}, {}},
    };
    ErrorManager errors;
    for (const Row& row : rows) {
        Lists lists;
        Map map;
        options::parseSlotList(errors, row.value, lists, map);
        EXPECT_EQ(lists, row.lists) << row.value;
        EXPECT_EQ(map, row.map) << row.value;
    }
}

TEST(SlotListTest, MalformedValuesAreRefusedWithTheWholeValue) {
    ErrorManager errors;
    for (const char* value : {"(103-101)", "(5-5)", "(,101)", "(x)", "(-5)", "(5-)", "", "()", "(101,,102)",
                              "(10000)", "(1-99999)", "(99999999999999999999)"}) {
        Lists lists;
        Map map;
        try {
            options::parseSlotList(errors, value, lists, map);
            ADD_FAILURE() << value;
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, errorCode(0x8004704C)) << value;
            EXPECT_EQ(e.message, errors.formatMessage(errorCode(0x8004704C), value));
        }
        EXPECT_TRUE(lists.empty()) << value;
    }
}

// A slot given twice, in any form, names no card list: kept, the first model would win and the other
// card be gone without a word (or, on cards, one card be opened twice). Refused with the whole value.
TEST(SlotListTest, ASlotGivenTwiceIsRefusedWithTheWholeValue) {
    ErrorManager errors;
    for (const char* value : {"(1=mux,1=matrix)", "(1-2=mux,2=matrix)", "(1=mux,1=mux)", "(101=a,101=b,102=)",
                              "(1,1)", "(1-3,2)", "(1-3,3-4)", "(101,102,101=mux)", "(1,2,1)"}) {
        Lists lists;
        Map map;
        try {
            options::parseSlotList(errors, value, lists, map);
            ADD_FAILURE() << value << " was taken as " << (lists.empty() ? "" : lists.front());
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, errorCode(0x8004704C)) << value;
            EXPECT_EQ(e.message, errors.formatMessage(errorCode(0x8004704C), value));
        }
        EXPECT_TRUE(lists.empty()) << value;
    }
    // The same slot number on two mainframes is two slots.
    Lists lists;
    Map map;
    options::parseSlotList(errors, "(1=mux,101=mux,201-202=matrix)", lists, map);
    EXPECT_EQ(lists, (Lists{"1", "1", "1,2"}));
}

} // namespace
