#pragma once
// Running selectors as a hostile caller would give them: on a thread with a small stack, within a
// time limit, and in a child process whose address space may grow by a bounded amount only.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ivic/selector/RepCapSelectorParser.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace ivic::test {

inline std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The stack of a thread a host program may well give a driver call.
inline constexpr std::size_t kSmallStack = 256 * 1024;

// Runs `body` on a new thread with a stack of kSmallStack bytes and waits for it. A body that
// has not finished within `limit` ends the test program: it may still use what it refers to.
inline void runOnSmallStack(std::function<void()> body, std::chrono::seconds limit, const char* what) {
    struct Shared {
        std::function<void()> body;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    shared->body = std::move(body);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kSmallStack);
    auto* handed = new std::shared_ptr<Shared>(shared);
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attributes,
        [](void* arg) -> void* {
            std::unique_ptr<std::shared_ptr<Shared>> mine(static_cast<std::shared_ptr<Shared>*>(arg));
            (*mine)->body();
            std::lock_guard guard((*mine)->lock);
            (*mine)->finished = true;
            (*mine)->done.notify_all();
            return nullptr;
        },
        handed);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(made, 0) << "no thread";
    std::unique_lock guard(shared->lock);
    if (!shared->done.wait_for(guard, limit, [&] { return shared->finished; })) {
        std::fprintf(stderr, "%s did not finish within %lld s\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    guard.unlock();
    pthread_join(thread, nullptr);
}

struct ParseResult {
    ViStatus status = 0x7FFFFFFF;
    std::size_t paths = 0;
    std::size_t levelsOfFirst = 0;
};

// Parses on a thread of 256 KiB within `limit`.
inline ParseResult parseOnSmallStack(const std::string& selector, bool allowRanges,
                                     std::chrono::seconds limit = std::chrono::seconds(30)) {
    ParseResult result;
    runOnSmallStack(
        [&] {
            RepCapSelectorParser parser(selector.c_str());
            result.status = parser.Parse(allowRanges);
            result.paths = parser.items().size();
            result.levelsOfFirst = parser.items().empty() ? 0 : parser.items().front().size();
        },
        limit, "a selector parse");
    return result;
}

// The status of a parse in a child process whose address space may grow by 256 MiB only (not
// limited under the address sanitizer, whose shadow memory such a limit would break): a parse that
// runs out of memory ends the child, and the call gives 0x7FFFFFFF.
inline ViStatus parseStatusWithin256MiB(const std::string& selector, bool allowRanges) {
    int channel[2];
    if (pipe(channel) != 0) return 0x7FFFFFFF;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
#ifndef ZELTO_TEST_ADDRESS_SANITIZER
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{now + (rlim_t{256} << 20), now + (rlim_t{256} << 20)};
        setrlimit(RLIMIT_AS, &limit);
#endif
        // Nothing but the parse runs in the child, and it leaves by _exit whatever happens.
        try {
            RepCapSelectorParser parser(selector.c_str());
            const ViStatus status = parser.Parse(allowRanges);
            const bool written = write(channel[1], &status, sizeof status) == sizeof status;
            _exit(written ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    close(channel[1]);
    ViStatus status = 0x7FFFFFFF;
    if (child < 0 || read(channel[0], &status, sizeof status) != sizeof status) status = 0x7FFFFFFF;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return status;
}

} // namespace ivic::test
