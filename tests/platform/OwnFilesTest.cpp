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

} // namespace
