// Threads that open a session on a card and are cancelled at random moments within the open's own
// time (the card answers a little late, as a busy card does, so that the moments spread over an
// open of a steady length). A cancel pending at the entry of ZeltoSwitch_InitWithOptions opens nothing; one
// that comes while the open runs lets it finish and return the session, and ends the thread at its next
// cancellation point, where its cleanup handler closes the session it was given. So whatever the
// moment, no session is made and lost: the card's connections and the process's descriptors come
// back to what they were.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "framework/module/CZeltoSwitchModule.h"
#include "ivic/CancelledCallCards.h"

namespace {

using namespace cancelrows;
using namespace std::chrono_literals;

constexpr int kOpens = 30;
constexpr milliseconds kCardBusy{20};

struct Transport {
    std::string name;
    std::function<std::unique_ptr<Card>()> make;
};

std::string nameOf(const ::testing::TestParamInfo<Transport>& info) {
    return info.param.name;
}

void PrintTo(const Transport& transport, std::ostream* out) {
    *out << transport.name;
}

int openDescriptors() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return static_cast<int>(std::distance(begin(fds), end(fds))) - 1; // the iterator's own
}

// The connections the driver holds to the card once the card has seen every close it was sent.
int settledConnections(const Card& card) {
    int open = card.connectionsOpen().value_or(0);
    for (const auto until = Clock::now() + 3s; Clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
        const int now = card.connectionsOpen().value_or(0);
        if (now == open) break;
        open = now;
    }
    return open;
}

std::chrono::microseconds timedOpen(const Card& card) {
    std::string resource = card.resource();
    ViSession vi = VI_NULL;
    const auto start = Clock::now();
    EXPECT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, card.options().c_str(), &vi),
              VI_SUCCESS);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    EXPECT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    return took;
}

// The open's own time: the middle one of a few.
std::chrono::microseconds openTimeOf(const Card& card) {
    std::chrono::microseconds times[] = {timedOpen(card), timedOpen(card), timedOpen(card)};
    std::sort(std::begin(times), std::end(times));
    return std::max(times[1], std::chrono::microseconds(100));
}

// One open on a thread of its own. The session is the thread's once the call has returned it; the
// thread then sleeps in a cancellation point until its cancel comes.
struct Opener {
    std::string resource, options;
    Clock::time_point entered{}, returned = Clock::time_point::max();
    std::atomic<bool> calling{false};

    static void closeOwn(void* own) {
        if (const ViSession vi = *static_cast<ViSession*>(own); vi != VI_NULL) ZeltoSwitch_close(vi);
    }
    static void* body(void* arg) {
        Opener& self = *static_cast<Opener*>(arg);
        ViSession own = VI_NULL;
        pthread_cleanup_push(closeOwn, &own);
        self.entered = Clock::now();
        self.calling = true;
        ViSession opened = VI_NULL;
        const ViStatus status = ZeltoSwitch_InitWithOptions(self.resource.data(), VI_FALSE, VI_FALSE,
                                                            self.options.c_str(), &opened);
        self.returned = Clock::now();
        if (status == VI_SUCCESS) own = opened;
        for (;;)
            pause();
        pthread_cleanup_pop(0);
        return nullptr;
    }
};

class CancelledOpenEmulatorTest : public ::testing::TestWithParam<Transport> {
protected:
    framework::CZeltoSwitchModule module_{driver::driverObjectMap()};
};

TEST_P(CancelledOpenEmulatorTest, NoSessionIsLostWhateverMomentTheOpenIsCancelledAt) {
    const std::unique_ptr<Card> card = GetParam().make();
    ASSERT_TRUE(card) << "the card cannot listen";
    // The first open loads what every later one shares.
    timedOpen(*card);
    card->answerLate(Family::Init, kCardBusy);
    const std::chrono::microseconds openTime = openTimeOf(*card);
    const int connections = settledConnections(*card);
    const int descriptors = openDescriptors();

    std::mt19937 random(static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<long> moment(0, openTime.count());
    int cancelledWhileOpening = 0;
    for (int i = 0; i < kOpens; ++i) {
        Opener opener{card->resource(), card->options()};
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, &Opener::body, &opener), 0);
        while (!opener.calling)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        const auto cancelled = Clock::now();
        pthread_cancel(thread);
        void* result = nullptr;
        pthread_join(thread, &result);
        EXPECT_EQ(result, PTHREAD_CANCELED) << "open " << i;
        if (opener.entered != Clock::time_point{} && opener.entered < cancelled &&
            cancelled < opener.returned)
            ++cancelledWhileOpening;
    }

    // Most moments fall within the open; a cancel pending at its entry or coming once it has ended is
    // the case of the other moments.
    EXPECT_GE(cancelledWhileOpening, kOpens / 2)
        << "too few cancels came while an open ran (an open takes " << openTime.count() << " us)";
    EXPECT_EQ(settledConnections(*card), connections)
        << "the driver still holds connections to the card: sessions were made and lost";
    EXPECT_LE(openDescriptors(), descriptors) << "sessions were made and lost";
    // The card serves a new session as before.
    timedOpen(*card);
}

std::unique_ptr<Card> tarloCard() {
    auto card = std::make_unique<TarloCard>("127.0.172.1");
    if (!card->start()) return nullptr;
    return card;
}

INSTANTIATE_TEST_SUITE_P(EachCard, CancelledOpenEmulatorTest,
                         ::testing::Values(Transport{"Tarlo", tarloCard},
                                           Transport{"ObjectProtocol",
                                                     [] { return std::make_unique<ObjectCard>(); }}),
                         nameOf);

} // namespace
