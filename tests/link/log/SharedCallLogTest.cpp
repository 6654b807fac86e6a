// One call log appended to by many sessions of two processes while its disk fills and empties: every
// line reaches the file whole or is counted by a loss note, and no writer's cut-back takes off
// another writer's line.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "link/errors/ErrorManager.h"
#include "link/log/FunctionLogger.h"
#include "platform/OwnFiles.h"
#include "support/FreshProcess.h"
#include "support/SmallTmpfs.h"

namespace {

constexpr int kLogsPerProcess = 4;
constexpr int kWriters = 2 * kLogsPerProcess;
constexpr int kLines = 2000; // each writer's while the disk fills and empties, and one more after

// What the two processes share: how many writers have written their lines, and whether the disk
// has room for good.
struct Shared {
    std::atomic<int> writersDone{0};
    std::atomic<bool> freed{false};
};

// The logs of one process, each opened on its own as a session opens it, written from threads of
// their own. Each line names its writer and its number; the last comes once the disk has room again.
void writeLines(const std::string& path, int process, Shared& shared) {
    std::vector<std::thread> threads;
    for (int log = 0; log < kLogsPerProcess; ++log)
        threads.emplace_back([&, log] {
            ErrorManager errors;
            FunctionLogger calls{errors};
            calls.openFile(path, "a");
            const std::string name = "W" + std::to_string(process * kLogsPerProcess + log) + "::Call";
            for (int line = 0; line < kLines; ++line) {
                calls.logIntParam("line", line);
                calls.logFunctionCall(name);
            }
            ++shared.writersDone;
            while (!shared.freed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            calls.logIntParam("line", kLines);
            calls.logFunctionCall(name);
            calls.closeFile();
        });
    for (std::thread& thread : threads)
        thread.join();
}

// Two processes of four logs each write while a filler fills the disk and frees it again, then
// write once more when it has room for good; the file they leave is read line by line.
void expectEveryLineWholeOrCounted(const std::string& folder) {
    const std::string path = folder + "/calls.log";
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Shared& shared = *new (memory) Shared;
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        writeLines(path, 1, shared);
        ::_exit(0);
    }
    // The disk fills and empties for as long as the writers write.
    std::thread filler([&] {
        while (shared.writersDone < kWriters)
            std::filesystem::remove(testsupport::fillUp(folder));
        shared.freed = true;
    });
    writeLines(path, 0, shared);
    filler.join();
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::regex call("Function call:  [A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}  "
                          "W(\\d)::Call    line = (\\d+)");
    const std::regex note("Error:  Error writing file: (\\d+) lines? lost \\(No space left on device\\)");
    std::istringstream text(ownfiles::readAll(path).value_or(""));
    std::set<std::pair<int, int>> present;
    long noted = 0;
    int torn = 0;
    for (std::string line; std::getline(text, line);) {
        std::smatch found;
        if (std::regex_match(line, found, call)) {
            EXPECT_TRUE(present.insert({std::stoi(found[1]), std::stoi(found[2])}).second)
                << "twice: " << line;
        } else if (std::regex_match(line, found, note)) {
            noted += std::stol(found[1]);
        } else if (++torn <= 3) {
            ADD_FAILURE() << "torn: " << line;
        }
    }
    EXPECT_EQ(torn, 0);
    EXPECT_GT(noted, 0) << "the disk never refused a line";
    EXPECT_EQ(static_cast<long>(present.size()) + noted, long{kWriters} * (kLines + 1))
        << present.size() << " present, " << noted << " counted as lost";
    for (int writer = 0; writer < kWriters; ++writer)
        EXPECT_EQ(present.count({writer, kLines}), 1u) << "W" << writer << "'s line after the disk had room";
}

TEST(SharedCallLogOnASmallTmpfs, EveryLineIsWholeOrCounted) {
    const auto child = testsupport::runWithASmallTmpfs("SharedCallLogOnASmallTmpfsChild.*");
    if (!child) GTEST_SKIP() << testsupport::kNoSmallTmpfs;
    ASSERT_FALSE(child->hung);
    EXPECT_TRUE(child->passed()) << "status " << child->status;
}

TEST(SharedCallLogOnASmallTmpfsChild, EveryLineIsWholeOrCounted) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    testsupport::onASmallTmpfs("shared-calllog-tmpfs", 4 * 1024 * 1024, expectEveryLineWholeOrCounted);
}

} // namespace
