#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/OwnFiles.h"
#include "support/FileSizeLimit.h"

namespace {

// A write the system cuts short leaves the file as it was before it, so that the next write
// follows the last whole one, in a file written from its start and in one appended to.
TEST(OwnFilesTest, AWriteRefusedPartWayLeavesTheFileAsBefore) {
    struct Case {
        const char* name;
        bool append;
        std::uintmax_t room; // bytes the bound leaves past what the file holds
    };
    const Case cases[] = {{"cut midway", false, 4}, {"no room", false, 0}, {"appended, cut midway", true, 4}};
    const std::string path = ::testing::TempDir() + "ownfiles_" + std::to_string(::getpid()) + ".txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << "before\n";
        const int fd = ownfiles::openForWriting(path, c.append);
        ASSERT_GE(fd, 0);
        const std::string whole = c.append ? "before\nfirst\n" : "first\n";
        ASSERT_TRUE(ownfiles::writeAll(fd, "first\n"));
        {
            testsupport::FileSizeLimit full;
            ASSERT_TRUE(full.limitTo(whole.size() + c.room));
            EXPECT_FALSE(ownfiles::writeAll(fd, "a line longer than the room left\n"));
            EXPECT_EQ(errno, EFBIG);
        }
        EXPECT_TRUE(ownfiles::writeAll(fd, "last\n"));
        ::close(fd);
        EXPECT_EQ(ownfiles::readAll(path).value_or("(unread)"), whole + "last\n");
    }
    std::filesystem::remove(path);
}

// Two writers of one file, each with a descriptor of its own as two sessions have (the second one
// opened to write it anew): each write goes to the end, after the other's, never over it.
TEST(OwnFilesTest, TwoWritersOfOneFileWriteAfterEachOther) {
    const std::string path = ::testing::TempDir() + "ownfiles_shared_" + std::to_string(::getpid()) + ".txt";
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appending" : "written anew");
        std::ofstream(path) << "before\n";
        const int first = ownfiles::openForWriting(path, append);
        const int second = ownfiles::openForWriting(path, append);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        for (const auto& [fd, line] : {std::pair{first, "one\n"}, {second, "two\n"}, {first, "three\n"}})
            EXPECT_TRUE(ownfiles::writeAll(fd, line));
        ::close(first);
        ::close(second);
        EXPECT_EQ(ownfiles::readAll(path).value_or("(unread)"),
                  std::string(append ? "before\n" : "") + "one\ntwo\nthree\n");
    }
    std::filesystem::remove(path);
}

} // namespace
