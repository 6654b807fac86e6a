/*
 * Table checks of the text helpers that pick a definition file and of the lookup that finds a
 * simulated card's entry; none needs a link or a file. A card model goes through
 * localDefinitionFileNames, which gives two candidate names, while libraryFolderFrom prepares the
 * folder in front of them. isPlainFileName decides whether a name stays inside that folder.
 */
#include <gtest/gtest.h>

#include "switch/loading/DefinitionFileNames.h"
#include "switch/loading/SimulatedSlots.h"

namespace {

TEST(DefinitionFileNamesTest, LocalFileNames) {
    struct Row {
        const char* name;
        const char* first;
        const char* second;
    };
    // The pair differs only when a name has more than one "-": "tov-2615-b" gives "tov_2615-b.dcf"
    // with the first one changed and "tov_2615_b.dcf" with both. The extension counts only at the
    // very end, so "a.dcf.bak" still gets one.
    const Row rows[] = {
        {"mux", "mux.dcf", "mux.dcf"},
        {"TOV-2615", "tov_2615.dcf", "tov_2615.dcf"},
        {"tov-2615-b", "tov_2615-b.dcf", "tov_2615_b.dcf"},
        {"matrix.dcf", "matrix.dcf", "matrix.dcf"}, // not given a second extension
        {"Matrix.DCF", "matrix.dcf", "matrix.dcf"},
        {"a.dcf.bak", "a.dcf.bak.dcf", "a.dcf.bak.dcf"},
        {"", ".dcf", ".dcf"},
    };
    for (const Row& row : rows) {
        const auto [first, second] = localDefinitionFileNames(row.name);
        EXPECT_EQ(first, row.first) << row.name;
        EXPECT_EQ(second, row.second) << row.name;
    }
}

TEST(DefinitionFileNamesTest, LibraryFolder) {
    EXPECT_EQ(libraryFolderFrom("/opt/defs"), "/opt/defs/");
    EXPECT_EQ(libraryFolderFrom("/opt/defs/"), "/opt/defs/");
    // A closing backslash counts as a separator too, so no "/" is added after it.
    EXPECT_EQ(libraryFolderFrom("c:\\defs\\"), "c:\\defs\\");
    EXPECT_EQ(libraryFolderFrom("d"), "d") << "a value of one character is used unchanged";
    EXPECT_EQ(libraryFolderFrom("/"), "/");
}

TEST(DefinitionFileNamesTest, PlainFileNames) {
    for (const char* name : {"moduleDefinition.dcf", "a..b.dcf", "...dcf", ".hidden"})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    // Only a whole name of "." or ".." is refused for its dots, as "a..b.dcf" above passes. Both
    // kinds of slash are refused wherever they stand.
    for (const char* name : {"", ".", "..", "../x.dcf", "a/b.dcf", "/etc/passwd", "a\\b.dcf"})
        EXPECT_FALSE(isPlainFileName(name)) << name;
    // The explicit length keeps the zero byte and the "b" in the string; without it the string
    // would end after "a".
    EXPECT_FALSE(isPlainFileName(std::string("a\0b", 3)));
}

TEST(DefinitionFileNamesTest, StartsWith) {
    EXPECT_TRUE(startsWith("tov-2615", "tov"));
    EXPECT_TRUE(startsWith("anything", ""));
    EXPECT_FALSE(startsWith("to", "tov"));
    EXPECT_FALSE(startsWith("xtov", "tov"));
}

// A simulated card carries the slot number of its entry, so the entry is found by that number.
TEST(SimulatedSlotsTest, EntryOfASimulatedCard) {
    struct Row {
        std::map<std::string, std::string> slots;
        std::int32_t cardSlot;
        const char* model; // null: no entry
    };
    // Keys are matched by number and not as text: "03" finds slot 3.
    const Row rows[] =
        {
            {{{"3", "a"}, {"5", "b"}}, 5, "b"}, {{{"03", "a"}}, 3, "a"},
            {{{"101", "a"}}, 101, "a"},         {{{"101", "a"}, {"204", "b"}}, 204, "b"},
            {{{"101", "a"}}, 1, nullptr}, // slot 1 of the first mainframe is another card
            {{{"101", "a"}}, 201, nullptr},     {{{"4", "a"}}, 3, nullptr},
        };
    for (const Row& row : rows) {
        const std::string* model = simulatedSlotModel(row.slots, row.cardSlot);
        if (row.model == nullptr) {
            EXPECT_EQ(model, nullptr) << row.cardSlot;
        } else {
            // Stops the test on null, because the next line dereferences the pointer.
            ASSERT_NE(model, nullptr) << row.cardSlot;
            EXPECT_EQ(*model, row.model);
        }
    }
}

} // namespace
