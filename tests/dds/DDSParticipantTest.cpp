#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dds/DDSClientManager.h"
#include "dds/DDSParticipant.h"
#include "dds/DdsTestSupport.h"
#include "link/errors/InternalException.h"
#include "support/FreshProcess.h"

namespace {

int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// The library's threads leave as the domain is deleted; give the kernel a moment to reap them.
bool threadsBackTo(int count) {
    for (int i = 0; i < 100 && threadCount() != count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return threadCount() == count;
}

TEST(DDSParticipantTest, LinksShareTheServiceAndLeaveNoThreadsBehind) {
    const int before = threadCount();
    const std::int32_t users = DDSParticipant::useCount();
    {
        DDSParticipant first(ddstest::testDomain(), ddstest::kLoopback);
        ASSERT_GT(first.participant(), 0);
        const int withOne = threadCount();
        EXPECT_GT(withOne, before) << "the library runs its own threads";
        {
            DDSParticipant second(ddstest::testDomain(), ddstest::kLoopback + ":7400");
            ASSERT_GT(second.participant(), 0) << "a port after the address is left to the library";
            EXPECT_EQ(DDSParticipant::useCount(), users + 2);
            EXPECT_EQ(threadCount(), withOne) << "the second link shares the first one's domain";
        }
        EXPECT_EQ(DDSParticipant::useCount(), users + 1);
        EXPECT_EQ(threadCount(), withOne) << "the domain stays while a link uses it";
    }
    EXPECT_EQ(DDSParticipant::useCount(), users);
    EXPECT_TRUE(threadsBackTo(before)) << threadCount() << " threads, " << before << " before";
}

TEST(DDSParticipantTest, MinusOneJoinsDomainZero) {
    EXPECT_EQ(DDSParticipant(-1, "").domainId(), 0);
    EXPECT_EQ(DDSParticipant(7, "").domainId(), 7);
}

// Texts that are no interface address never reach the library's configuration, and a failed
// creation leaves neither a count nor threads behind.
TEST(DDSParticipantTest, RefusedCreationsCountNothing) {
    const int before = threadCount();
    const std::int32_t users = DDSParticipant::useCount();
    for (const std::string text : {"", "eth0", "127.0.0.1\"/><Tracing", "300.1.2.3", "localhost"}) {
        DDSParticipant participant(ddstest::testDomain(), text);
        EXPECT_EQ(participant.participant(), 0) << text;
        EXPECT_EQ(DDSParticipant::useCount(), users) << text;
    }
    DDSParticipant outOfRange(100000, ddstest::kLoopback);
    EXPECT_EQ(outOfRange.participant(), 0);
    EXPECT_EQ(DDSParticipant::useCount(), users);
    EXPECT_TRUE(threadsBackTo(before));
}

TEST(DDSParticipantTest, ALinkWithoutParticipantFailsToInitialize) {
    try {
        DDSClientManager link(nullptr, "not an address", ddstest::testDomain());
        FAIL() << "the link was made";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80044000));
        EXPECT_EQ(e.message, "An internal error has occurred: DDS failed to initialize.");
    }
    EXPECT_TRUE(DDSParticipant::domainConfiguration("::1").find("address=\"::1\"") != std::string::npos);
    // Debug levels become the library's trace verbosity; level 0 traces nothing.
    const std::pair<int, const char*> levels[] = {{1, "config"}, {3, "fine"}, {6, "finest"}};
    for (const auto& [level, verbosity] : levels)
        EXPECT_NE(DDSParticipant::domainConfiguration(ddstest::kLoopback, level)
                      .find(std::string("<Verbosity>") + verbosity + "</Verbosity>"),
                  std::string::npos)
            << level;
    EXPECT_EQ(DDSParticipant::domainConfiguration(ddstest::kLoopback, 0).find("Tracing"), std::string::npos);
}

} // namespace

// The DDS library cannot serve a forked child of a process that uses it (its threads did not come
// with the fork), so a child's participant is refused at once, on the parent's domain or another,
// and its link fails with the driver's error, rather than waiting for good inside the library. The
// child leaves the parent's link alone, and the parent's goes on.
TEST(DDSParticipantTest, ForkedChildOfAUserIsRefusedAtOnce) {
    DDSClientManager parents(nullptr, ddstest::kLoopback, ddstest::testDomain());
    const std::int32_t other =
        ddstest::testDomain() == ddstest::kHighestDomain ? 0 : ddstest::testDomain() + 1;
    for (const std::int32_t domain : {ddstest::testDomain(), other}) {
        const int status = testsupport::statusOfForkedChild(
            [domain] {
                const auto started = std::chrono::steady_clock::now();
                if (DDSParticipant(domain, ddstest::kLoopback).participant() > 0) return 10;
                try {
                    DDSClientManager link(nullptr, ddstest::kLoopback, domain);
                    return 11;
                } catch (const InternalException& e) {
                    if (e.code != errorCode(0x80044000) ||
                        e.message != "An internal error has occurred: DDS failed to initialize.")
                        return 12;
                }
                return std::chrono::steady_clock::now() - started < std::chrono::seconds(1) ? 0 : 13;
            },
            std::chrono::seconds(5));
        EXPECT_EQ(status, 0) << "domain " << domain
                             << ": -1 hung, 10 made a participant, 11 made a link, 12 another error, "
                                "13 refused slowly";
    }
    DDSParticipant another(ddstest::testDomain(), ddstest::kLoopback);
    EXPECT_GT(another.participant(), 0) << "the parent's own go on";
}

// A child of a process that has left the library (its last participant gone) uses it as any process.
TEST(DDSParticipantTest, ForkedChildOfAFormerUserMakesItsOwn) {
    { DDSParticipant before(ddstest::testDomain(), ddstest::kLoopback); }
    const int status = testsupport::statusOfForkedChild(
        [] { return DDSParticipant(ddstest::testDomain(), ddstest::kLoopback).participant() > 0 ? 0 : 10; },
        std::chrono::seconds(10));
    EXPECT_EQ(status, 0);
}
