// Threads cancelled with pthread_cancel inside a C-face call: one call of each family (init, close,
// reset and the utility functions, identity, an attribute, a path call, the scan wait) on a
// simulated session, a Tarlo card, an object-protocol card and a DDS node. A cancel already
// pending when the function is entered ends the thread there, before the card hears of the call; one
// sent while the call waits for a card's late reply lets the exchange finish and ends the thread as
// the function returns; in the scan wait it acts within about a second. Either way the session
// goes on as if the call had ended by itself: later calls get the card's answers to their own
// requests in normal time, the error queue and close work, a new session opens, and an open call
// log records the later calls.
//
// Every case (a row on one transport) runs in a child process of its own, since a cancellation
// that the driver swallows aborts the process and one it never acts on hangs it (an alarm ends
// such a case). The cases on a DDS node share one node process, started once, and take their
// turns, since its faults are the node's; all others make their cards for themselves and run side
// by side with them, so that the late replies of many cases cost the time of a few.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZeltoSwitch.h"
#include "core/session/SessionTestSupport.h"
#include "dds/DdsNodeProcess.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/ErrorQueueCard.h"
#include "emulator/IdentityCard.h"
#include "emulator/ScanCard.h"
#include "emulator/SelfTestCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"
#include "emulator/TarloPayload.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/path/PathSessionSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A late reply goes out this long after its request came; a call waiting for one is cancelled
// this long after its thread entered it.
constexpr milliseconds kLate{1000};
constexpr milliseconds kCancelAfter{250};
// What a cancelled thread may take beyond the moment its cancel should act: the rest of the call,
// on a busy machine.
constexpr milliseconds kLittle{1000};
// The scan wait lets a cancel act between slices of at most this.
constexpr milliseconds kSlice{1000};
// Later calls take far less; a connection left in disorder costs a whole reply time-out.
constexpr milliseconds kNormalTime{5000};
constexpr unsigned kRowAlarmSeconds = 30;
constexpr std::size_t kRowsSideBySide = 16;

// How a row's child process ends.
constexpr int kRowPassed = 0;
constexpr int kRowFailed = 2;
constexpr int kRowRaised = 3;
constexpr int kRowHung = 4; // the cancelled thread had not ended when it should have

// Every row drives the scan test card: R1->C1 closes bit 0 of its first coil word, R2->C2 bit 3
// of its third.
constexpr const char* kModel = "SCN-2X2";
constexpr std::size_t kCoilWords = 3;
constexpr std::uint32_t kR1C1Bit = 1u << 0;
constexpr std::uint32_t kR2C2Bit = 1u << 3;

long msOf(Clock::duration d) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(d).count());
}

std::string lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    char line[600];
    std::snprintf(line, sizeof line, "0x%08X %s", static_cast<unsigned>(code), text);
    return line;
}

// A child's checks: each failure goes to its standard error, which the parent reports.
struct Failures {
    int count = 0;
    void check(bool ok, const std::string& what) {
        if (ok) return;
        ++count;
        std::fprintf(stderr, "failed: %s\n", what.c_str());
    }
    void call(ViStatus status, const std::string& what, ViSession vi) {
        check(status == VI_SUCCESS,
              what + " answers VI_SUCCESS (got 0x" + hex(status) + ", " + lastError(vi) + ")");
    }
    static std::string hex(ViStatus status) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(status));
        return text;
    }
    int result() const { return count == 0 ? kRowPassed : kRowFailed; }
};

enum class Family { Init, Close, Reset, SelfTest, ErrorQuery, Identity, Attribute, Path, ScanWait };
enum class When { AtEntry, DuringReply };

struct Row {
    std::string name;
    Family family;
    When when;
    ViInt32 maxTime = -1; // of the scan wait
};

const char* familyCall(Family family) {
    switch (family) {
    case Family::Init:
        return "ZeltoSwitch_InitWithOptions";
    case Family::Close:
        return "ZeltoSwitch_close";
    case Family::Reset:
        return "ZeltoSwitch_reset";
    case Family::SelfTest:
        return "ZeltoSwitch_self_test";
    case Family::ErrorQuery:
        return "ZeltoSwitch_error_query";
    case Family::Identity:
        return "ZeltoSwitch_revision_query";
    case Family::Attribute:
        return "ZeltoSwitch_IsDebounced";
    case Family::Path:
        return "ZeltoSwitch_Connect";
    case Family::ScanWait:
        return "ZeltoSwitch_WaitForScanComplete";
    }
    return "?";
}

Row row(Family family, When when, ViInt32 maxTime = -1) {
    std::string name = familyCall(family);
    if (family == Family::ScanWait) name += "(" + std::to_string(maxTime) + ")";
    name += when == When::AtEntry ? " cancelled at its entry" : " cancelled during a late reply";
    return {name, family, when, maxTime};
}

// Every family with the cancel pending at its entry, then the families given with the cancel sent
// while the card's reply is late (the scan wait with no limit and with one).
std::vector<Row> rowsOf(std::initializer_list<Family> late) {
    std::vector<Row> rows;
    for (Family family : {Family::Init, Family::Close, Family::Reset, Family::SelfTest, Family::ErrorQuery,
                          Family::Identity, Family::Attribute, Family::Path, Family::ScanWait})
        rows.push_back(row(family, When::AtEntry));
    for (Family family : late) {
        if (family != Family::ScanWait) {
            rows.push_back(row(family, When::DuringReply));
            continue;
        }
        rows.push_back(row(family, When::DuringReply, -1));
        rows.push_back(row(family, When::DuringReply, 10000));
    }
    return rows;
}

// Answers that change from one request to the next, so that an answer meant for an earlier request
// shows. Shared with the card's hooks, which run on the emulator's thread.
struct InTurn {
    std::shared_ptr<std::atomic<int>> served = std::make_shared<std::atomic<int>>(0);
    int next() const { return *served + 1; }
};

std::string revisionText(int n) {
    return "rev" + std::to_string(n);
}
bool debouncedAnswer(int n) {
    return n % 2 == 1;
}

std::string scanCardDefinition() {
    return pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/scan.dcf");
}

// The card a row runs on, as the row sees it.
class Card {
public:
    virtual ~Card() = default;
    virtual std::string resource() const = 0;
    virtual std::string options() const = 0;
    // Requests and connections the card has had, where the row can see them.
    virtual std::optional<std::size_t> heard() const { return std::nullopt; }
    // Marks the card's own log where the row cannot see what the card heard (a DDS node's).
    virtual void mark(const std::string&) {}
    // The card's reply to the family's request goes out kLate after the request.
    virtual void answerLate(Family) {}
    virtual void answerAtOnce() {}
    // Readies a session just opened on the card.
    virtual void opened(ViSession) {}
    // What the card answers the next revision query and debounce read with, where it changes.
    virtual std::optional<std::string> nextRevision() const { return std::nullopt; }
    virtual std::optional<bool> nextDebounced() const { return std::nullopt; }
    // The card's error queue holds entries of consecutive codes (else error_query finds none).
    virtual bool queuesErrors() const { return false; }
    virtual std::optional<std::vector<std::uint32_t>> coils() const { return std::nullopt; }
    virtual std::optional<bool> scanning() const { return std::nullopt; }
    // A simulated scan ends as it starts.
    virtual bool scansUntilAborted() const { return true; }
    // The driver polls the card until its self-test ends: a cancel acts between two polls, so the
    // cancelled call gives no result (a Tarlo card answers the self-test in one exchange).
    virtual bool pollsSelfTest() const { return false; }
    // A card that serves one request at a time goes on with a wait for the end of its scan that a
    // cancelled call left, as it would after a wait the driver gave up at its time-out; the row lets
    // it end before the next calls.
    virtual void waitOutAbandonedScanWait(Clock::time_point) {}
};

// A simulated session has no card whose reply could be late: its rows are the cancels at entry.
class SimulatedCard : public Card {
public:
    SimulatedCard() { pathtest::useTestCardFolder(); }
    std::string resource() const override { return "sim"; }
    std::string options() const override { return "Simulate=true, DriverSetup=Slots=(3=scan)"; }
    bool scansUntilAborted() const override { return false; }
};

constexpr int kTarloSlot = 3;
constexpr std::uint32_t kFirmwareRevision = 0x1;
constexpr std::uint32_t kCheckCard = 0x7FFF0001;
constexpr std::uint32_t kSelfTestStart = 0x7FFF0010;
constexpr std::uint32_t kWriteCoils = 0x1002A;

// A Tarlo host with the scan test card at slot 3.
class TarloCard : public Card {
public:
    explicit TarloCard(std::string address) : address_(std::move(address)), host_(address_) {
        files_.serve(host_);
        card_ = std::make_unique<pathtest::TarloSwitchCard>(host_, files_, kTarloSlot, scanCardDefinition(),
                                                            kModel, kCoilWords);
        scan_ = std::make_unique<emulator::ScanCard>(card_->coils);
        scan_->serve(host_, kTarloSlot);
        emulator::answerModuleIdentity(host_, kTarloSlot, 0, "SN3", std::string(kModel));
        emulator::scriptSelfTest(host_, kTarloSlot, {});
        host_.setHook(0, kFirmwareRevision, [n = revisions_.served](const emulator::TarloRequest&) {
            return emulator::TarloReply{emulator::TarloPayload().i32(0).bytesArray(revisionText(++*n)), true,
                                        false};
        });
        host_.setHook(kTarloSlot, pathtest::TarloSwitchCard::kIsDebounced,
                      [n = debounces_.served](const emulator::TarloRequest&) {
                          emulator::TarloPayload reply;
                          reply.i32(0).i32(debouncedAnswer(++*n) ? 1 : 0);
                          return emulator::TarloReply{reply, true, false};
                      });
    }
    bool start() { return host_.start(); }

    std::string resource() const override { return "TCPIP0::" + address_ + "::INSTR"; }
    std::string options() const override { return ""; }
    std::optional<std::size_t> heard() const override {
        return host_.log().size() + static_cast<std::size_t>(host_.connectionsAccepted());
    }
    void answerLate(Family family) override {
        if (const auto command = lateCommands().find(family); command != lateCommands().end())
            host_.delayReplies(command->second.first, command->second.second, kLate);
    }
    void answerAtOnce() override {
        for (const auto& [family, command] : lateCommands())
            host_.delayReplies(command.first, command.second, 0ms);
    }
    std::optional<std::string> nextRevision() const override { return revisionText(revisions_.next()); }
    std::optional<bool> nextDebounced() const override { return debouncedAnswer(debounces_.next()); }
    std::optional<std::vector<std::uint32_t>> coils() const override { return card_->coils.words(); }
    std::optional<bool> scanning() const override { return scan_->scanning(); }

private:
    // The (slot, command) whose reply comes late for each family. The card holds a scan wait by
    // itself, for the time it was given, and Tarlo cards have no error queue that the driver reads.
    static const std::map<Family, std::pair<int, std::uint32_t>>& lateCommands() {
        static const std::map<Family, std::pair<int, std::uint32_t>> commands{
            {Family::Init, {kTarloSlot, kCheckCard}},
            {Family::Close, {kTarloSlot, pathtest::TarloSwitchCard::kRelease}},
            {Family::Reset, {kTarloSlot, pathtest::TarloSwitchCard::kReset}},
            {Family::SelfTest, {kTarloSlot, kSelfTestStart}},
            {Family::Identity, {0, kFirmwareRevision}},
            {Family::Attribute, {kTarloSlot, pathtest::TarloSwitchCard::kIsDebounced}},
            {Family::Path, {kTarloSlot, kWriteCoils}},
        };
        return commands;
    }

    std::string address_;
    emulator::TarloEmulator host_;
    emulator::TarloFiles files_;
    std::unique_ptr<pathtest::TarloSwitchCard> card_;
    std::unique_ptr<emulator::ScanCard> scan_;
    InTurn revisions_;
    InTurn debounces_;
};

constexpr std::int64_t kFirstQueuedError = 1001;
constexpr int kQueuedErrors = 10;

emulator::HttpReply uncachedValue(const jboe::Object& value) {
    emulator::HttpReply reply = emulator::HttpReply::withValue(value);
    reply.headers.emplace_back("Cache-Control", "no-cache");
    return reply;
}

// An object-protocol card, slot1_1 of an HTTP host.
class ObjectCard : public Card {
public:
    bool pollsSelfTest() const override { return true; }
    ObjectCard()
        : card_(server_, "slot1_1", scanCardDefinition(), kModel, kCoilWords), scan_(card_.coils),
          queue_(card_.card) {
        scan_.serve(card_.card);
        emulator::ObjectIdentity identity;
        identity.model = kModel;
        emulator::setIdentity(card_.card, identity);
        emulator::scriptSelfTest(card_.card, {});
        for (int i = 0; i < kQueuedErrors; ++i)
            queue_.push(kFirstQueuedError + i);
        card_.card.onGet("common/version",
                         [n = revisions_.served](emulator::HttpCard&, const emulator::HttpRequest&) {
                             return uncachedValue(jboe::Object(revisionText(++*n)));
                         });
        card_.card.onGet("switch/is_debounced",
                         [n = debounces_.served](emulator::HttpCard&, const emulator::HttpRequest&) {
                             return uncachedValue(jboe::Object(debouncedAnswer(++*n)));
                         });
    }

    std::string resource() const override { return "TCPIP0::" + server_.host() + "::INSTR"; }
    std::string options() const override { return "Cache=false"; }
    std::optional<std::size_t> heard() const override {
        return server_.requests().size() + static_cast<std::size_t>(server_.connections());
    }
    void answerLate(Family family) override {
        const auto target = lateTargets().find(family);
        if (target == lateTargets().end()) return;
        emulator::HttpScript late;
        late.method = target->second.first;
        late.delay = kLate;
        server_.script("/card/slot1_1/" + target->second.second, late);
    }
    void answerAtOnce() override { server_.clearScripts(); }
    std::optional<std::string> nextRevision() const override { return revisionText(revisions_.next()); }
    std::optional<bool> nextDebounced() const override { return debouncedAnswer(debounces_.next()); }
    bool queuesErrors() const override { return true; }
    std::optional<std::vector<std::uint32_t>> coils() const override { return card_.coils.words(); }
    std::optional<bool> scanning() const override { return scan_.scanning(); }

private:
    // The request (method, object path) whose reply comes late for each family. Closing a session
    // sends an object-protocol card nothing, and the card holds a scan wait by itself.
    static const std::map<Family, std::pair<std::string, std::string>>& lateTargets() {
        static const std::map<Family, std::pair<std::string, std::string>> targets{
            {Family::Init, {"GET", "switch/coil_states"}},
            {Family::Reset, {"PUT", "common/reset"}},
            {Family::SelfTest, {"PUT", "common/self_test/init"}},
            {Family::ErrorQuery, {"GET", "common/error_queue/next_entry"}},
            {Family::Identity, {"GET", "common/version"}},
            {Family::Attribute, {"GET", "switch/is_debounced"}},
            {Family::Path, {"PUT", "switch/coil_states"}},
        };
        return targets;
    }

    emulator::HttpEmulator server_;
    pathtest::HttpSwitchCard card_;
    emulator::ScanCard scan_;
    ErrorQueueCard queue_;
    InTurn revisions_;
    InTurn debounces_;
};

const std::string kDdsNode = "127.0.173.1";
const std::string kDdsCard = "slot1_2";

// The scan test card of a DDS node that a parent process started and shares between its rows. The
// row's child talks to the node only by commands it sends, whose answers the parent gathers, so
// what the node heard is checked there, between the row's marks.
class DdsCard : public Card {
public:
    bool pollsSelfTest() const override { return true; }
    // The node's own wait lasts at most the emulator's longest, 3 s.
    void waitOutAbandonedScanWait(Clock::time_point sent) override {
        std::this_thread::sleep_until(sent + 3s + 200ms);
    }
    explicit DdsCard(const emulator::DdsEmulatorProcess& node) : node_(node) {}

    std::string resource() const override { return "TCPIP0::" + kDdsNode + "::INSTR"; }
    std::string options() const override {
        return "Cache=false, DriverSetup=DDSControl=true,DDSNetworkInterface=" + ddstest::kLoopback +
               ",DDSDomainId=" + std::to_string(ddstest::testDomain());
    }
    void mark(const std::string& text) override {
        // What the node heard before comes before the mark, what it hears after comes after.
        settle();
        node_.send("mark " + text);
        settle();
    }
    void answerLate(Family family) override {
        if (const auto key = lateKeys().find(family); key != lateKeys().end()) {
            node_.send("fault late " + std::to_string(kLate.count()) + " " + key->second);
            settle();
        }
    }
    void answerAtOnce() override {
        node_.send("fault none");
        settle();
    }
    // A row before may have left entries behind: the queue is emptied and filled afresh for the
    // row's first session, the one whose error queries count.
    void opened(ViSession vi) override {
        if (std::exchange(filled_, true)) return;
        ViInt32 code = 1;
        char message[256];
        for (int i = 0; i < 100 && code != 0; ++i)
            if (ZeltoSwitch_error_query(vi, &code, message) != VI_SUCCESS) break;
        for (int i = 0; i < kQueuedErrors; ++i)
            node_.send("error-push " + kDdsCard + " " + std::to_string(kFirstQueuedError + i));
        settle();
    }
    bool queuesErrors() const override { return true; }

private:
    // The key whose reply comes late for each family; the node holds a scan wait by itself, and
    // closing a session sends it nothing.
    static const std::map<Family, std::string>& lateKeys() {
        static const std::map<Family, std::string> keys{
            {Family::Init, "switch/coil_states"},
            {Family::Reset, "common/reset"},
            {Family::SelfTest, "common/self_test/init"},
            {Family::ErrorQuery, "common/error_queue/next_entry"},
            {Family::Identity, "common/version"},
            {Family::Attribute, "switch/is_debounced"},
            {Family::Path, "switch/coil_states"},
        };
        return keys;
    }
    // The node takes a command at once; the pause lets it do so before the next request comes.
    static void settle() { std::this_thread::sleep_for(20ms); }

    const emulator::DdsEmulatorProcess& node_;
    ddstest::ShortWaits waits_;
    bool filled_ = false;
};

// What the cancelled call writes through its arguments.
struct Outputs {
    static constexpr ViInt32 kUntouched = -12345;
    ViSession vi = VI_NULL;
    ViInt32 error = kUntouched;
    ViInt16 selfTest = -1;
    ViBoolean flag = 2;
    char driverRevision[256] = "";
    char instrumentRevision[256] = "";
    char message[256] = "";
};

std::function<void()> callOf(const Row& row, const Card& card, ViSession vi, Outputs& out) {
    switch (row.family) {
    case Family::Init:
        return [resource = card.resource(), options = card.options(), &out]() mutable {
            ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, options.c_str(), &out.vi);
        };
    case Family::Close:
        return [vi] { ZeltoSwitch_close(vi); };
    case Family::Reset:
        return [vi] { ZeltoSwitch_reset(vi); };
    case Family::SelfTest:
        return [vi, &out] { ZeltoSwitch_self_test(vi, &out.selfTest, out.message); };
    case Family::ErrorQuery:
        return [vi, &out] { ZeltoSwitch_error_query(vi, &out.error, out.message); };
    case Family::Identity:
        return [vi, &out] { ZeltoSwitch_revision_query(vi, out.driverRevision, out.instrumentRevision); };
    case Family::Attribute:
        return [vi, &out] { ZeltoSwitch_IsDebounced(vi, &out.flag); };
    case Family::Path:
        return [vi] { ZeltoSwitch_Connect(vi, "R1", "C1"); };
    case Family::ScanWait:
        return [vi, maxTime = row.maxTime] { ZeltoSwitch_WaitForScanComplete(vi, maxTime); };
    }
    return [] {};
}

bool joinBy(pthread_t thread, Clock::time_point deadline, void** result) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero()))
                          .count();
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_sec += static_cast<time_t>(left / 1'000'000'000);
    at.tv_nsec += static_cast<long>(left % 1'000'000'000);
    if (at.tv_nsec >= 1'000'000'000) {
        ++at.tv_sec;
        at.tv_nsec -= 1'000'000'000;
    }
    return pthread_timedjoin_np(thread, result, &at) == 0;
}

// One C-face call on a thread of its own, cancelled either before it enters the call, so that the
// cancel is pending at the entry, or a while after.
class CallThread {
public:
    CallThread(When when, std::function<void()> call) : when_(when), call_(std::move(call)) {}

    // Runs the call and cancels it; false when the thread has not ended `limit` after its entry.
    bool run(milliseconds limit) {
        if (pthread_create(&thread_, nullptr, &CallThread::body, this) != 0) return false;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready_; });
        if (when_ == When::AtEntry) pthread_cancel(thread_);
        go_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return started_; });
        lock.unlock();
        if (when_ == When::DuringReply) {
            std::this_thread::sleep_until(entered + kCancelAfter);
            pthread_cancel(thread_);
        }
        const bool joined = joinBy(thread_, entered + limit, &result_);
        ended = Clock::now();
        return joined;
    }
    bool endedByItsCancel() const { return result_ == PTHREAD_CANCELED; }

    Clock::time_point entered{}, ended{};

private:
    static void* body(void* arg) {
        CallThread& self = *static_cast<CallThread*>(arg);
        const bool pending = self.when_ == When::AtEntry;
        int previous = 0;
        if (pending) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        {
            std::unique_lock lock(self.mutex_);
            self.ready_ = true;
            self.changed_.notify_all();
            self.changed_.wait(lock, [&] { return self.go_; });
            self.entered = Clock::now();
            self.started_ = true;
            self.changed_.notify_all();
        }
        // Cancellation is deferred: enabling it does not act on the pending cancel; the first
        // cancellation point does, and that is the driver's to place.
        if (pending) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &previous);
        self.call_();
        return nullptr;
    }

    When when_;
    std::function<void()> call_;
    pthread_t thread_{};
    void* result_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false, go_ = false, started_ = false;
};

milliseconds endWithin(const Row& row) {
    if (row.when == When::AtEntry) return kLittle;
    if (row.family == Family::ScanWait) return kCancelAfter + kSlice + kLittle;
    return kLate + kLittle;
}

// Every name has a line of its own, in this order, among the lines from `from` on.
void laterCallsLogged(const std::string& log, std::size_t from, const std::vector<std::string>& names,
                      Failures& f) {
    const std::vector<std::string> lines = linesOf(log);
    std::size_t at = from;
    for (const std::string& name : names) {
        while (at < lines.size() && lines[at].find(name) == std::string::npos)
            ++at;
        if (at < lines.size()) {
            ++at;
            continue;
        }
        std::string logged;
        for (const std::string& line : lines)
            logged += "\n    " + line;
        f.check(false, "the call log goes on: it records the later call " + name + " (the log, whose first " +
                           std::to_string(from) + " lines came before the later calls:" + logged + ")");
        return;
    }
}

ViSession openSession(Card& card, Failures& f) {
    std::string resource = card.resource();
    ViSession vi = VI_NULL;
    f.call(ZeltoSwitch_InitWithOptions(resource.data(), VI_FALSE, VI_FALSE, card.options().c_str(), &vi),
           "opening a session", VI_NULL);
    if (vi != VI_NULL) card.opened(vi);
    return vi;
}

bool hasPath(ViSession vi, const char* from, const char* to) {
    char path[256] = "";
    return ZeltoSwitch_GetPath(vi, from, to, sizeof path, path) == VI_SUCCESS;
}

std::optional<bool> coilBit(const Card& card, std::size_t word, std::uint32_t bit) {
    const auto words = card.coils();
    if (!words || words->size() <= word) return std::nullopt;
    return ((*words)[word] & bit) != 0;
}

ViInt32 queryError(ViSession vi, Failures& f) {
    ViInt32 code = Outputs::kUntouched;
    char message[256] = "";
    f.call(ZeltoSwitch_error_query(vi, &code, message), "error_query", vi);
    return code;
}

// The calls that show the session goes on, each with the line it leaves in the call log.
const std::vector<std::string> kLaterCallLines{"get_InstrumentFirmwareRevision",
                                               "get_IsDebounced",
                                               "ImpSwitchPath::Connect    channel1 = R2",
                                               "ImpSwitchPath::Disconnect    channel1 = R2",
                                               "ErrorQuery",
                                               "ErrorQuery"};

// The instrument revision holds the card's answer as the text of its slot.
bool carriesAnswer(const char* instrumentRevision, const std::string& answer) {
    return std::string(instrumentRevision).find("\"" + answer + "\"") != std::string::npos;
}

// A revision query gets the card's answer to its own request.
void queryRevision(const Card& card, ViSession vi, const std::string& what, Failures& f) {
    const auto revision = card.nextRevision();
    char driverRevision[256] = "", instrumentRevision[256] = "";
    f.call(ZeltoSwitch_revision_query(vi, driverRevision, instrumentRevision), what, vi);
    if (revision)
        f.check(carriesAnswer(instrumentRevision, *revision),
                what + " gets the card's answer to its own request, " + *revision + " (got " +
                    instrumentRevision + ")");
}

// Later calls of every kind get the card's answers to their own requests. `lastError` is the code
// of the queue's entry handed out last, when the row knows it.
void sessionGoesOn(const Card& card, ViSession vi, std::optional<ViInt32> lastError, Failures& f) {
    queryRevision(card, vi, "a later revision_query", f);

    const auto debounced = card.nextDebounced();
    ViBoolean flag = 2;
    f.call(ZeltoSwitch_IsDebounced(vi, &flag), "a later IsDebounced", vi);
    if (debounced)
        f.check(flag == (*debounced ? VI_TRUE : VI_FALSE),
                "a later IsDebounced gets the card's answer to its own request, " +
                    std::to_string(*debounced) + " (got " + std::to_string(flag) + ")");

    f.call(ZeltoSwitch_Connect(vi, "R2", "C2"), "a later Connect", vi);
    if (const auto closed = coilBit(card, 2, kR2C2Bit))
        f.check(*closed, "the later Connect closes the card's relay");
    f.call(ZeltoSwitch_Disconnect(vi, "R2", "C2"), "a later Disconnect", vi);
    if (const auto closed = coilBit(card, 2, kR2C2Bit))
        f.check(!*closed, "the later Disconnect opens it again");

    for (int i = 0; i < 2; ++i) {
        const ViInt32 code = queryError(vi, f);
        if (!card.queuesErrors())
            f.check(code == 0, "a later error_query finds no error (got " + std::to_string(code) + ")");
        else if (lastError)
            f.check(code == *lastError + 1, "a later error_query gets the next entry of the card's queue, " +
                                                std::to_string(*lastError + 1) + " (got " +
                                                std::to_string(code) + ")");
        else
            f.check(code >= kFirstQueuedError, "a later error_query gets an entry of the card's queue (got " +
                                                   std::to_string(code) + ")");
        lastError = code;
    }
}

// A session opened afresh answers as its card does.
void newSessionOpens(Card& card, Failures& f) {
    const ViSession vi = openSession(card, f);
    if (vi == VI_NULL) return;
    queryRevision(card, vi, "revision_query on a new session", f);
    f.call(ZeltoSwitch_close(vi), "closing the new session", vi);
}

// Before the call: a path for the reset to take away, a scan for the wait to wait for.
void prepare(const Row& row, const Card& card, ViSession vi, Failures& f) {
    if (row.family == Family::Reset)
        f.call(ZeltoSwitch_Connect(vi, "R1", "C1"), "a path before the reset", vi);
    if (row.family != Family::ScanWait) return;
    f.call(ZeltoSwitch_SetAttributeViInt32(vi, "", IVISWTCH_ATTR_TRIGGER_INPUT, IVISWTCH_VAL_SOFTWARE_TRIG),
           "a software trigger", vi);
    f.call(ZeltoSwitch_ConfigureScanList(vi, "R1->C1;R2->C2", IVISWTCH_VAL_BREAK_BEFORE_MAKE), "a scan list",
           vi);
    f.call(ZeltoSwitch_InitiateScan(vi), "starting the scan", vi);
    if (const auto scanning = card.scanning()) f.check(*scanning, "the card scans, waiting for its trigger");
}

// What the cancelled call left: nothing when the cancel was pending at its entry, its whole work
// when the cancel came during the exchange. May close the session or hand over the one opened.
void checkWhatTheCallLeft(const Row& row, Card& card, const Outputs& out,
                          const std::optional<std::string>& revision, const std::optional<bool>& debounced,
                          ViSession& vi, Failures& f) {
    const bool completed = row.when == When::DuringReply;
    const std::string done =
        completed ? "the cancelled call did its work: " : "the cancelled call did nothing: ";
    switch (row.family) {
    case Family::Init:
        if (completed) {
            f.check(out.vi != VI_NULL, done + "it opened a session and handed it back");
            vi = out.vi;
            if (vi != VI_NULL) card.opened(vi);
        } else {
            f.check(out.vi == VI_NULL, done + "it handed back no session");
        }
        break;
    case Family::Close:
        if (completed) {
            ViBoolean flag = 0;
            f.check(ZeltoSwitch_IsDebounced(vi, &flag) == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE,
                    done + "the session is closed");
            vi = VI_NULL;
        }
        break;
    case Family::Reset:
        f.check(hasPath(vi, "R1", "C1") != completed,
                done + (completed ? "the path is gone" : "the path is kept"));
        if (const auto closed = coilBit(card, 0, kR1C1Bit))
            f.check(*closed != completed,
                    done + (completed ? "the card's relays are open" : "the card's relay stays closed"));
        break;
    case Family::SelfTest:
        if (completed && card.pollsSelfTest())
            f.check(out.selfTest == -1, "the cancel acted between two polls: no result (got " +
                                            std::to_string(out.selfTest) + ")");
        else if (completed)
            f.check(out.selfTest == 0,
                    done + "the self-test passed (got " + std::to_string(out.selfTest) + ")");
        break;
    case Family::ErrorQuery:
        if (completed)
            f.check(out.error >= kFirstQueuedError,
                    done + "it got an entry of the card's queue (got " + std::to_string(out.error) + ")");
        else
            f.check(out.error == Outputs::kUntouched, done + "it wrote no code");
        break;
    case Family::Identity:
        if (completed && revision)
            f.check(carriesAnswer(out.instrumentRevision, *revision),
                    done + "it got the card's answer to its request, " + *revision + " (got " +
                        out.instrumentRevision + ")");
        break;
    case Family::Attribute:
        if (completed && debounced)
            f.check(out.flag == (*debounced ? VI_TRUE : VI_FALSE),
                    done + "it got the card's answer to its request (got " + std::to_string(out.flag) + ")");
        break;
    case Family::Path:
        f.check(hasPath(vi, "R1", "C1") == completed,
                done + (completed ? "the path is made" : "no path is made"));
        if (const auto closed = coilBit(card, 0, kR1C1Bit))
            f.check(*closed == completed,
                    done + (completed ? "the card's relay closed" : "the card's relay stays open"));
        break;
    case Family::ScanWait: {
        ViBoolean scanning = 2;
        f.call(ZeltoSwitch_IsScanning(vi, &scanning), "IsScanning after the cancelled wait", vi);
        f.check(scanning == (card.scansUntilAborted() ? VI_TRUE : VI_FALSE),
                "the scan runs on until it is aborted");
        if (!card.scansUntilAborted()) break;
        f.call(ZeltoSwitch_AbortScan(vi), "aborting the scan", vi);
        if (const auto running = card.scanning()) f.check(!*running, "the card stopped scanning");
        break;
    }
    }
}

int runRow(Card& card, const Row& row) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    Failures f;
    const std::string log = ::testing::TempDir() + "cancelled_call_" + std::to_string(getpid()) + ".log";
    ViSession vi = VI_NULL;
    std::optional<ViInt32> lastError;
    if (row.family != Family::Init) {
        vi = openSession(card, f);
        if (vi == VI_NULL) return f.result();
        f.call(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), "opening the call log", vi);
        prepare(row, card, vi, f);
        if (card.queuesErrors()) lastError = queryError(vi, f);
    }
    const std::size_t linesBefore = linesOf(log).size();
    const auto heardBefore = card.heard();
    const auto revision = card.nextRevision();
    const auto debounced = card.nextDebounced();
    if (row.when == When::DuringReply) card.answerLate(row.family);

    Outputs out;
    CallThread thread(row.when, callOf(row, card, vi, out));
    card.mark(row.name + " calls");
    if (!thread.run(endWithin(row))) {
        std::fprintf(stderr, "failed: the cancelled thread had not ended %ld ms after it entered the call\n",
                     msOf(thread.ended - thread.entered));
        std::fflush(stderr);
        _exit(kRowHung);
    }
    card.mark(row.name + " joined");
    const auto took = thread.ended - thread.entered;
    f.check(thread.endedByItsCancel(), "the thread ended by its cancel (its call returned to it instead)");
    if (row.when == When::AtEntry) {
        if (heardBefore) f.check(card.heard() == heardBefore, "the card heard nothing of the cancelled call");
        if (vi != VI_NULL)
            f.check(linesOf(log).size() == linesBefore, "the cancelled call wrote no line to the call log");
    } else if (row.family != Family::ScanWait) {
        // The late reply went out kLate after the request came; ending before it means the cancel
        // acted inside the exchange.
        f.check(took >= kLate - 20ms,
                "the exchange ran to the late reply before the cancel acted (the thread ended " +
                    std::to_string(msOf(took)) + " ms after it entered the call)");
    }
    card.answerAtOnce();
    if (row.family == Family::ScanWait && row.when == When::DuringReply)
        card.waitOutAbandonedScanWait(thread.entered);

    const auto laterCalls = Clock::now();
    checkWhatTheCallLeft(row, card, out, revision, debounced, vi, f);
    if (row.family == Family::ErrorQuery && out.error != Outputs::kUntouched) lastError = out.error;
    if (vi != VI_NULL) {
        if (row.family == Family::Init)
            f.call(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), "opening the call log", vi);
        const std::size_t from = linesOf(log).size();
        sessionGoesOn(card, vi, lastError, f);
        laterCallsLogged(log, from, kLaterCallLines, f);
        f.call(ZeltoSwitch_close(vi), "closing the session", vi);
    }
    newSessionOpens(card, f);
    const auto spent = Clock::now() - laterCalls;
    f.check(spent < kNormalTime,
            "later calls run in normal time (they took " + std::to_string(msOf(spent)) + " ms)");
    std::remove(log.c_str());
    return f.result();
}

// How a row's child process ended and what it wrote.
struct RowOutcome {
    int status = 0;
    std::string output;

    bool passed() const { return WIFEXITED(status) && WEXITSTATUS(status) == kRowPassed; }
    std::string how() const {
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            if (signal == SIGABRT) return "the process aborted (SIGABRT)";
            if (signal == SIGALRM)
                return "the process hung (ended by its alarm after " + std::to_string(kRowAlarmSeconds) +
                       " s)";
            return "the process was killed by signal " + std::to_string(signal);
        }
        switch (WEXITSTATUS(status)) {
        case kRowFailed:
            return "wrong behaviour";
        case kRowHung:
            return "the cancelled thread did not end in time (a hang)";
        case kRowRaised:
            return "the row raised an exception";
        default:
            return "exit code " + std::to_string(WEXITSTATUS(status));
        }
    }
};

// A row in a child process of its own, its standard output and error kept in a file.
class RowProcess {
public:
    explicit RowProcess(const std::function<int()>& body) : output_(std::tmpfile()) {
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ != 0) return;
        if (output_) {
            dup2(fileno(output_), STDOUT_FILENO);
            dup2(fileno(output_), STDERR_FILENO);
        }
        alarm(kRowAlarmSeconds);
        int result = kRowRaised;
        try {
            result = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "raised: %s\n", e.what());
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(result);
    }
    ~RowProcess() {
        if (output_) std::fclose(output_);
    }
    RowProcess(const RowProcess&) = delete;
    RowProcess& operator=(const RowProcess&) = delete;

    // The outcome once the child has ended; nothing while it runs (or never, without `wait`).
    std::optional<RowOutcome> outcome(bool wait) {
        if (pid_ < 0) return RowOutcome{W_EXITCODE(kRowRaised, 0), "the row's process could not be started"};
        int status = 0;
        if (waitpid(pid_, &status, wait ? 0 : WNOHANG) != pid_) return std::nullopt;
        RowOutcome outcome{status, {}};
        if (output_) {
            std::rewind(output_);
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, output_)) > 0;)
                outcome.output.append(buffer, n);
        }
        return outcome;
    }

private:
    std::FILE* output_;
    pid_t pid_ = -1;
};

enum class Transport { Simulated, Tarlo, ObjectProtocol, Dds };

// A row on the card of one transport.
struct Case {
    Transport transport;
    Row row;

    std::string name() const {
        switch (transport) {
        case Transport::Simulated:
            return "simulated session: " + row.name;
        case Transport::Tarlo:
            return "Tarlo card: " + row.name;
        case Transport::ObjectProtocol:
            return "object-protocol card: " + row.name;
        case Transport::Dds:
            return "DDS node: " + row.name;
        }
        return row.name;
    }
};

void addCases(std::vector<Case>& cases, Transport transport, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        cases.push_back({transport, row});
}

// The cases on the shared DDS node: the node answers at once when a case begins, whatever the
// case before left behind, and afterwards a case cancelled at its entry must have sent it nothing.
class NodeTurns {
public:
    NodeTurns()
        : node_(ddstest::startNode(kDdsNode,
                                   {kDdsCard + "=scan.dcf:" + kModel + "::" + std::to_string(kCoilWords)})) {}
    const emulator::DdsEmulatorProcess& node() const { return *node_; }

    void before() {
        node_->command("fault none");
        node_->clearLines();
    }
    void after(const Case& done) {
        if (done.row.when != When::AtEntry) return;
        const std::vector<std::string> lines = node_->lines("");
        const std::string calls = "mark " + done.row.name + " calls";
        const auto from = std::find(lines.begin(), lines.end(), calls);
        const auto to = std::find(from, lines.end(), "mark " + done.row.name + " joined");
        if (to == lines.end()) return; // the case did not get that far, and says so itself
        for (auto line = from; line != to; ++line)
            if (line->starts_with("request") || line->starts_with("handshake"))
                ADD_FAILURE() << done.name() << ": the node heard the cancelled call: " << *line;
    }

private:
    std::unique_ptr<emulator::DdsEmulatorProcess> node_;
};

void report(const Case& done, const RowOutcome& outcome) {
    if (!outcome.passed()) ADD_FAILURE() << done.name() << ": " << outcome.how() << "\n" << outcome.output;
}

// Runs each case in a child process of its own and reports it. The cases on the DDS node of
// `turns` take their turns, since its faults are the node's; all others run side by side with
// them, kRowsSideBySide at a time, so that the late replies of many cases cost the time of a few.
void runCases(const std::vector<Case>& cases, const std::function<int(std::size_t)>& body,
              NodeTurns* turns = nullptr) {
    struct Running {
        std::size_t index;
        std::unique_ptr<RowProcess> process;
    };
    std::deque<std::size_t> sideBySide, onNode;
    for (std::size_t i = 0; i < cases.size(); ++i)
        (cases[i].transport == Transport::Dds && turns ? onNode : sideBySide).push_back(i);
    auto start = [&](std::deque<std::size_t>& waiting) {
        const std::size_t i = waiting.front();
        waiting.pop_front();
        return Running{i, std::make_unique<RowProcess>([&body, i] { return body(i); })};
    };
    std::vector<Running> running;
    std::optional<Running> nodeTurn;
    while (!sideBySide.empty() || !running.empty() || !onNode.empty() || nodeTurn) {
        while (running.size() < kRowsSideBySide && !sideBySide.empty())
            running.push_back(start(sideBySide));
        if (!nodeTurn && !onNode.empty()) {
            turns->before();
            nodeTurn = start(onNode);
        }
        for (auto it = running.begin(); it != running.end();) {
            const auto outcome = it->process->outcome(false);
            if (!outcome) {
                ++it;
                continue;
            }
            report(cases[it->index], *outcome);
            it = running.erase(it);
        }
        if (nodeTurn) {
            if (const auto outcome = nodeTurn->process->outcome(false)) {
                report(cases[nodeTurn->index], *outcome);
                turns->after(cases[nodeTurn->index]);
                nodeTurn.reset();
            }
        }
        std::this_thread::sleep_for(10ms);
    }
}

// The table: every family cancelled at its entry on every transport, and cancelled during a late
// reply wherever the call waits for one.
std::vector<Case> everyCase() {
    std::vector<Case> cases;
    // A simulated session has no card whose reply could be late.
    addCases(cases, Transport::Simulated, rowsOf({}));
    // error_query reads no error queue of a Tarlo card: it waits for no reply of the card.
    addCases(cases, Transport::Tarlo,
             rowsOf({Family::Init, Family::Close, Family::Reset, Family::SelfTest, Family::Identity,
                     Family::Attribute, Family::Path, Family::ScanWait}));
    // Closing a session sends an object-protocol card or a DDS node nothing.
    for (Transport transport : {Transport::ObjectProtocol, Transport::Dds})
        addCases(cases, transport,
                 rowsOf({Family::Init, Family::Reset, Family::SelfTest, Family::ErrorQuery, Family::Identity,
                         Family::Attribute, Family::Path, Family::ScanWait}));
    return cases;
}

int runCase(const Case& c, std::size_t index, const NodeTurns& turns) {
    switch (c.transport) {
    case Transport::Simulated: {
        SimulatedCard card;
        return runRow(card, c.row);
    }
    case Transport::Tarlo: {
        // Each case its own host, so that cases side by side never share a card.
        TarloCard card("127.0.171." + std::to_string(index + 1));
        if (!card.start()) {
            std::fprintf(stderr, "the Tarlo card cannot listen\n");
            return kRowRaised;
        }
        return runRow(card, c.row);
    }
    case Transport::ObjectProtocol: {
        ObjectCard card;
        return runRow(card, c.row);
    }
    case Transport::Dds: {
        DdsCard card(turns.node());
        return runRow(card, c.row);
    }
    }
    return kRowRaised;
}

TEST(CancelledCallEmulatorTest, EveryFamilyOnEveryTransport) {
    const std::vector<Case> cases = everyCase();
    NodeTurns turns;
    runCases(
        cases, [&](std::size_t i) { return runCase(cases[i], i, turns); }, &turns);
}

// With a call log open, a thread cancelled in a path call or a scan wait leaves the log going:
// each later call leaves its line, in order, whatever those calls answer.
int logGoesOn(const Row& row) {
    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    ObjectCard card;
    Failures f;
    const std::string log = ::testing::TempDir() + "cancelled_call_log_" + std::to_string(getpid()) + ".log";
    const ViSession vi = openSession(card, f);
    if (vi == VI_NULL) return f.result();
    f.call(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), "opening the call log", vi);
    prepare(row, card, vi, f);
    if (row.when == When::DuringReply) card.answerLate(row.family);
    Outputs out;
    CallThread thread(row.when, callOf(row, card, vi, out));
    if (!thread.run(endWithin(row))) {
        std::fprintf(stderr, "failed: the cancelled thread had not ended in time\n");
        std::fflush(stderr);
        _exit(kRowHung);
    }
    card.answerAtOnce();

    const std::size_t from = linesOf(log).size();
    ViBoolean flag = 0;
    ViInt32 capability = 0, code = 0;
    char text[256] = "";
    ZeltoSwitch_IsScanning(vi, &flag);
    ZeltoSwitch_AbortScan(vi);
    ZeltoSwitch_CanConnect(vi, "R2", "C2", &capability);
    ZeltoSwitch_Connect(vi, "R2", "C2");
    ZeltoSwitch_GetPath(vi, "R2", "C2", sizeof text, text);
    ZeltoSwitch_DisconnectAll(vi);
    ZeltoSwitch_IsDebounced(vi, &flag);
    ZeltoSwitch_error_query(vi, &code, text);
    ZeltoSwitch_CloseLogFile(vi);
    laterCallsLogged(log, from,
                     {"ImpSwitchScan::get_IsScanning", "ImpSwitchScan::Abort", "ImpSwitchPath::CanConnect",
                      "ImpSwitchPath::Connect", "ImpSwitchPath::GetPath", "ImpSwitchPath::DisconnectAll",
                      "ImpSwitchPath::get_IsDebounced", "ErrorQuery", "CloseLogFile"},
                     f);
    ZeltoSwitch_close(vi);
    std::remove(log.c_str());
    return f.result();
}

TEST(CancelledCallEmulatorTest, TheCallLogGoesOnAfterACancelledPathCallOrScanWait) {
    std::vector<Case> cases;
    for (Row logged : {row(Family::Path, When::AtEntry), row(Family::Path, When::DuringReply),
                       row(Family::ScanWait, When::AtEntry), row(Family::ScanWait, When::DuringReply)}) {
        logged.name = "with a call log open, " + logged.name;
        cases.push_back({Transport::ObjectProtocol, logged});
    }
    runCases(cases, [&](std::size_t i) { return logGoesOn(cases[i].row); });
}

} // namespace
