// One trace file written by the sinks of several driver objects (one TraceName) while its disk
// fills and empties: every record reaches the file whole or is counted by a loss note, and no sink
// writes over another's records or cuts into them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "framework/trace/CTraceSink.h"
#include "platform/OwnFiles.h"
#include "support/FreshProcess.h"
#include "support/SmallTmpfs.h"

namespace {

using framework::CTraceSink;

constexpr int kSinks = 4;
constexpr int kRecords = 3000; // each sink's while the disk fills and empties, and one more after

void writeRecord(CTraceSink& sink, int number) {
    sink.StartElement("Method", false);
    sink.WriteAttribute("Name", std::to_string(number));
    sink.EndElement(false);
}

void expectEveryRecordWholeOrCounted(const std::string& folder) {
    const std::string path = folder + "/run.xml";
    // Every sink opens the file before any writes, as driver objects started together do: an open
    // begins the file anew.
    std::vector<std::unique_ptr<CTraceSink>> sinks;
    for (int s = 0; s < kSinks; ++s) {
        sinks.push_back(std::make_unique<CTraceSink>());
        ASSERT_EQ(sinks.back()->OpenFile(path, folder), S_OK);
    }
    std::atomic<int> sinksDone{0};
    std::atomic<bool> freed{false};
    std::thread filler([&] {
        while (sinksDone < kSinks)
            std::filesystem::remove(testsupport::fillUp(folder));
        freed = true;
    });
    std::vector<std::thread> writers;
    for (int s = 0; s < kSinks; ++s)
        writers.emplace_back([&, s] {
            for (int r = 0; r < kRecords; ++r)
                writeRecord(*sinks[s], s * 100000 + r);
            ++sinksDone;
            while (!freed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            writeRecord(*sinks[s], s * 100000 + kRecords);
        });
    for (std::thread& writer : writers)
        writer.join();
    filler.join();
    sinks.clear();

    // The file as the sinks left it: each one's opening, records and loss notes, whole, in any order.
    const std::string text = ownfiles::readAll(path).value_or("");
    static const std::regex part("<\\?xml version=\"1\\.0\"\\?>\r\n|<TraceRecords>\r\n|"
                                 "\t<Method Name=\"(\\d+)\"/>\r\n|"
                                 "\t<!-- ZeltoSwitch: Error writing file\\. (\\d+) records? lost "
                                 "\\(No space left on device\\) -->\r\n");
    std::set<int> present;
    long noted = 0;
    std::size_t at = 0;
    for (std::smatch found; at < text.size(); at += static_cast<std::size_t>(found.length(0))) {
        if (!std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(at), text.cend(), found, part,
                               std::regex_constants::match_continuous))
            break;
        if (found[1].matched) {
            EXPECT_TRUE(present.insert(std::stoi(found[1])).second) << "twice: " << found[1];
        }
        if (found[2].matched) noted += std::stol(found[2]);
    }
    EXPECT_EQ(at, text.size()) << "torn at " << at << ": " << text.substr(at, 200);
    EXPECT_GT(noted, 0) << "the disk never refused a record";
    EXPECT_EQ(static_cast<long>(present.size()) + noted, long{kSinks} * (kRecords + 1))
        << present.size() << " present, " << noted << " counted as lost";
    for (int s = 0; s < kSinks; ++s)
        EXPECT_EQ(present.count(s * 100000 + kRecords), 1u)
            << "sink " << s << "'s record after the disk had room";
}

TEST(SharedTraceOnASmallTmpfs, EveryRecordIsWholeOrCounted) {
    const auto child = testsupport::runWithASmallTmpfs("SharedTraceOnASmallTmpfsChild.*");
    if (!child) GTEST_SKIP() << testsupport::kNoSmallTmpfs;
    ASSERT_FALSE(child->hung);
    EXPECT_TRUE(child->passed()) << "status " << child->status;
}

TEST(SharedTraceOnASmallTmpfsChild, EveryRecordIsWholeOrCounted) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    testsupport::onASmallTmpfs("shared-trace-tmpfs", 4 * 1024 * 1024, expectEveryRecordWholeOrCounted);
}

} // namespace
