#include "emulator/ScanCard.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "emulator/TarloPayload.h"

namespace emulator {

namespace {

using namespace scan_command;

constexpr std::int32_t kImmediate = 1;
constexpr std::int32_t kSoftware = 3;
// A wait never holds the emulator longer than this, unless the card plays in-order waits.
constexpr std::int64_t kLongestWaitMs = 3000;

TarloReply waitReply(std::int32_t status, std::int32_t seconds, std::int32_t nanos) {
    return TarloReply{TarloPayload().i32(status).i32(seconds).i32(nanos), true, false};
}

std::uint32_t nextTag(std::uint32_t t) {
    return ((t << 1) & 15) | (((t >> 2) ^ (t >> 3)) & 1);
}

} // namespace

struct ScanCard::State : std::enable_shared_from_this<ScanCard::State> {
    explicit State(CoilCard c) : coils(std::move(c)) {}

    mutable std::mutex mutex;
    CoilCard coils;
    std::vector<std::uint32_t> stream;
    std::vector<ScanStep> steps;
    bool faulty = false;
    std::vector<std::vector<std::uint32_t>> applied;
    std::map<std::uint32_t, std::int32_t> statuses;
    std::vector<std::int32_t> lastStart;
    std::int32_t inputLine = kImmediate;
    std::int32_t outputLine = 0; // 0: no advanced output
    int advancedOutputs = 0;
    std::vector<std::vector<std::uint32_t>> advances;
    std::int32_t passes = 1; // -1: until aborted
    std::size_t position = 0;
    bool running = false;
    bool keepScanning = false;
    bool resetKeepsScan = false;
    bool inOrderWaits = false;
    bool dropsQuestion = false;
    bool dropsTrigger = false;
    bool runsAgain = false; // an object-protocol start plays the list until aborted
    // The object protocol's refusals; a Tarlo refusal is the command's status.
    bool refusesAbort = false;
    bool refusesStart = false;
    bool refusesTrigger = false;
    bool refusesClear = false;
    bool refusesQuestion = false;
    int starts = 0;
    int blocks = 0;

    std::int32_t statusOf(std::uint32_t command) const {
        const auto it = statuses.find(command);
        return it == statuses.end() ? 0 : it->second;
    }

    void decode() {
        steps.clear();
        faulty = false;
        std::uint32_t tag = 15;
        for (std::size_t i = 0; i < stream.size(); ++i) {
            const std::uint32_t w = stream[i];
            if (w >> 28 != tag) faulty = true;
            tag = nextTag(tag);
            ScanStep step;
            step.last = (w >> 5) & 1;
            step.sep = (w >> 4) & 1;
            step.slash = (w >> 2) & 1;
            step.semi = w & 1;
            const std::uint32_t count = (w >> 8) & 0xFF;
            const std::uint32_t field = (w >> 16) & 0xFF;
            if (count != 0) {
                if (i + count >= stream.size()) {
                    faulty = true;
                    return;
                }
                step.first = field;
                step.words.assign(stream.begin() + static_cast<long>(i) + 1,
                                  stream.begin() + static_cast<long>(i + 1 + count));
                i += count;
                steps.push_back(step);
            } else if (step.last) {
                steps.push_back(step);
            } else {
                for (std::uint32_t n = 0; n <= field; ++n)
                    steps.push_back(step);
            }
        }
    }

    void runStep() {
        const ScanStep& step = steps[position % steps.size()];
        std::vector<std::uint32_t> words = coils.words();
        for (std::size_t i = 0; i < step.words.size() && step.first + i < words.size(); ++i)
            words[step.first + i] = step.words[i];
        coils.drive(words);
        applied.push_back(words);
        ++position;
        if (passes >= 0 && position >= steps.size() * static_cast<std::size_t>(passes) && !keepScanning)
            running = false;
    }

    std::size_t totalSteps() const {
        return passes < 0 ? SIZE_MAX : steps.size() * static_cast<std::size_t>(passes);
    }

    // A step with the sep flag ends a list entry: the card has made the entry's paths and, once it
    // asserted its advanced output, waits there for the next trigger. The make and release steps
    // of a break mode carry no sep and run within the advance.
    bool waitsAfter(std::size_t step) const { return steps[step % steps.size()].sep; }

    // One advance: every step up to and including the next one that ends an entry, not beyond step
    // `end`. When no step after it waits for a trigger, the scan runs on to its end (the last
    // entry's release step).
    void advance(std::size_t end) {
        if (steps.empty()) return; // scanning only as a test said
        const std::size_t total = std::min(end, totalSteps());
        while (running && position < total) {
            const bool entryEnds = waitsAfter(position);
            runStep();
            if (entryEnds) {
                advances.push_back(coils.words());
                if (outputLine != 0) ++advancedOutputs;
                break;
            }
        }
        if (passes < 0) return;
        for (std::size_t next = position; next < total; ++next)
            if (waitsAfter(next)) return;
        while (running && position < total)
            runStep();
    }

    // Immediate scans run through; the others wait for their triggers.
    std::int32_t start(std::int32_t repeat) {
        decode();
        if (faulty) return -1;
        ++starts;
        applied.clear();
        advances.clear();
        position = 0;
        passes = repeat < 0 ? -1 : std::max(1, repeat);
        running = !steps.empty();
        if (inputLine == kImmediate) {
            // A continuous scan runs one pass and stays running, as the card would go on.
            const std::size_t total = steps.size() * static_cast<std::size_t>(passes < 0 ? 1 : passes);
            while (running && position < total)
                advance(total);
        }
        return 0;
    }

    void trigger() {
        if (running && inputLine == kSoftware) advance(totalSteps());
    }

    void clear() {
        running = false;
        stream.clear();
        steps.clear();
        faulty = false;
    }

    // A card's reset stops its scan and forgets its stream, unless the firmware played keeps them.
    void reset() {
        if (!resetKeepsScan) clear();
    }

    // The connection waits out the slice, unless the scan ends first.
    TarloReply heldWait(std::chrono::nanoseconds slice) {
        const auto until = std::chrono::steady_clock::now() + slice;
        return TarloReply::held(
            until, [self = shared_from_this(), until](bool due) -> std::optional<TarloReply> {
                std::lock_guard lock(self->mutex);
                if (!self->running) {
                    const auto unspent = std::max<std::chrono::nanoseconds>(
                        until - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
                    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(unspent);
                    return waitReply(0, static_cast<std::int32_t>(seconds.count()),
                                     static_cast<std::int32_t>((unspent - seconds).count()));
                }
                if (due) return waitReply(kSliceSpent, 0, 0);
                return std::nullopt;
            });
    }

    TarloReply tarlo(const TarloRequest& request) {
        TarloPayloadReader in(request.payload);
        std::unique_lock lock(mutex);
        const std::int32_t status = statusOf(request.code);
        switch (request.code) {
        case kScanning:
            if (dropsQuestion) return TarloReply::none();
            return TarloReply{TarloPayload().i32(status).u8(running ? 1 : 0), true, false};
        case kScanBlock: {
            const std::uint32_t n = in.u32();
            for (std::uint32_t i = 0; i < n && in.ok(); ++i)
                stream.push_back(in.u32());
            ++blocks;
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            return TarloReply::status(status);
        }
        case kStart: {
            lastStart = {in.i32(), in.i32(), in.i32(), static_cast<std::int32_t>(in.u32())};
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            if (status != 0) return TarloReply::status(status);
            return TarloReply::status(start(lastStart[0]));
        }
        case kClear:
            if (status == 0) clear();
            return TarloReply::status(status);
        case kAbort:
            if (status == 0) running = false;
            return TarloReply::status(status);
        case kReset:
            if (status == 0) reset();
            return TarloReply::status(status);
        case kSoftwareTrigger:
            if (dropsTrigger) return TarloReply::none();
            if (status == 0) trigger();
            return TarloReply::status(status);
        case kTriggerLine: {
            const std::int32_t selector = in.i32();
            const std::int32_t line = in.i32();
            in.u8();
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            if (selector == 3) inputLine = line;
            if (selector == 4) outputLine = line;
            return TarloReply::status(status);
        }
        case kWait: {
            const std::int32_t seconds = in.i32();
            const std::int32_t nanos = in.i32();
            if (status != 0) return waitReply(status, 0, 0);
            if (!running) return waitReply(0, seconds, nanos);
            const std::chrono::nanoseconds slice{std::int64_t{seconds} * 1000000000 + nanos};
            // Still scanning: the connection holds the wait until the scan ends or the slice is
            // spent, while the card serves its other connections (an abort there ends it).
            if (inOrderWaits) return heldWait(slice);
            return heldWait(
                std::min<std::chrono::nanoseconds>(slice, std::chrono::milliseconds(kLongestWaitMs)));
        }
        default:
            return TarloReply::status(-1);
        }
    }
};

ScanCard::ScanCard(CoilCard coils) : state_(std::make_shared<State>(std::move(coils))) {}

void ScanCard::serve(TarloEmulator& emulator, int slot) {
    std::shared_ptr<State> state = state_;
    for (std::uint32_t code :
         {kReset, kScanBlock, kClear, kAbort, kSoftwareTrigger, kTriggerLine, kScanning, kWait, kStart})
        emulator.setHook(slot, code, [state](const TarloRequest& r) { return state->tarlo(r); });
}

void ScanCard::serve(HttpCard& card) {
    std::shared_ptr<State> state = state_;
    // Written values stay readable in the card's tree, so tests see what the driver wrote.
    auto action = [state](const std::string& key, auto effect) {
        return [state, key, effect](HttpCard& c, const HttpRequest& r) {
            if (r.body) c.setValue(key, *r.body);
            std::lock_guard lock(state->mutex);
            return effect(*state, r);
        };
    };
    card.onGet("switch/scan/scanning", [state](HttpCard&, const HttpRequest&) {
        std::lock_guard lock(state->mutex);
        if (state->dropsQuestion) return HttpReply::none();
        if (state->refusesQuestion) return HttpReply::empty(kCardRefusalHttp);
        return HttpReply::changing(jboe::Object(state->running));
    });
    card.onPut("switch/scan/scanlist_data",
               action("switch/scan/scanlist_data", [](State& s, const HttpRequest& r) {
                   if (!r.body || r.body->type() != jboe::ObjectType::array) return HttpReply::empty(400);
                   for (std::size_t i = 0; i < r.body->size(); ++i)
                       s.stream.push_back(static_cast<std::uint32_t>(r.body->at(i).asInt64()));
                   return HttpReply::empty(200);
               }));
    card.onPut("switch/scan/initiate", action("switch/scan/initiate", [](State& s, const HttpRequest&) {
                   if (s.refusesStart) return HttpReply::empty(kCardRefusalHttp);
                   return HttpReply::empty(s.start(s.runsAgain ? -1 : 0) == 0 ? 200 : 400);
               }));
    card.onPut("switch/scan/clear", action("switch/scan/clear", [](State& s, const HttpRequest&) {
                   if (s.refusesClear) return HttpReply::empty(kCardRefusalHttp);
                   s.clear();
                   return HttpReply::empty(200);
               }));
    card.onPut("switch/scan/abort", action("switch/scan/abort", [](State& s, const HttpRequest&) {
                   if (s.refusesAbort) return HttpReply::empty(kCardRefusalHttp);
                   s.running = false;
                   return HttpReply::empty(200);
               }));
    card.onPut("common/reset", action("common/reset", [](State& s, const HttpRequest&) {
                   s.reset();
                   return HttpReply::empty(200);
               }));
    card.onPut("switch/scan/send_soft_trigger",
               action("switch/scan/send_soft_trigger", [](State& s, const HttpRequest&) {
                   if (s.dropsTrigger) return HttpReply::none();
                   if (s.refusesTrigger) return HttpReply::empty(kCardRefusalHttp);
                   s.trigger();
                   return HttpReply::empty(200);
               }));
    for (const char* key : {"switch/trigger/InitIn/line", "switch/scan/trigger/InitIn/line"})
        card.onPut(key, action(key, [](State& s, const HttpRequest& r) {
                       if (!r.body || r.body->type() != jboe::ObjectType::integer)
                           return HttpReply::empty(400);
                       s.inputLine = static_cast<std::int32_t>(r.body->asInt64());
                       return HttpReply::empty(200);
                   }));
    for (const char* key : {"switch/trigger/PrimaryOut/line", "switch/scan/trigger/PrimaryOut/line"})
        card.onPut(key, action(key, [](State& s, const HttpRequest& r) {
                       if (!r.body || r.body->type() != jboe::ObjectType::integer)
                           return HttpReply::empty(400);
                       s.outputLine = static_cast<std::int32_t>(r.body->asInt64());
                       return HttpReply::empty(200);
                   }));
    card.onPut("switch/wait_for_complete", [state](HttpCard& c, const HttpRequest& r) {
        if (r.body) c.setValue("switch/wait_for_complete", *r.body);
        std::lock_guard lock(state->mutex);
        if (!state->running) return HttpReply::empty(200);
        // Still scanning: as over Tarlo, the card holds the wait until the scan ends (an abort
        // or clear on another connection, the last trigger) or the time it was given is spent,
        // then says so. A time that is no number (or none at all) costs nothing.
        HttpReply spent = HttpReply::empty(504);
        if (r.body && r.body->type() == jboe::ObjectType::integer) {
            const std::int64_t asked = r.body->asInt64();
            spent.delay =
                std::chrono::milliseconds(asked < 0 ? kLongestWaitMs : std::min(asked, kLongestWaitMs));
        }
        spent.settle = [weak = std::weak_ptr<State>(state)]() -> std::optional<HttpReply> {
            const std::shared_ptr<State> s = weak.lock();
            if (!s) return std::nullopt;
            std::lock_guard lock(s->mutex);
            if (s->running) return std::nullopt;
            return HttpReply::empty(200);
        };
        return spent;
    });
}

std::vector<std::uint32_t> ScanCard::stream() const {
    std::lock_guard lock(state_->mutex);
    return state_->stream;
}

std::vector<ScanStep> ScanCard::steps() const {
    std::lock_guard lock(state_->mutex);
    state_->decode();
    return state_->steps;
}

bool ScanCard::streamFaulty() const {
    std::lock_guard lock(state_->mutex);
    state_->decode();
    return state_->faulty;
}

std::vector<std::vector<std::uint32_t>> ScanCard::applied() const {
    std::lock_guard lock(state_->mutex);
    return state_->applied;
}

bool ScanCard::scanning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

int ScanCard::starts() const {
    std::lock_guard lock(state_->mutex);
    return state_->starts;
}

int ScanCard::blocks() const {
    std::lock_guard lock(state_->mutex);
    return state_->blocks;
}

std::vector<std::vector<std::uint32_t>> ScanCard::advances() const {
    std::lock_guard lock(state_->mutex);
    return state_->advances;
}

int ScanCard::advancedOutputs() const {
    std::lock_guard lock(state_->mutex);
    return state_->advancedOutputs;
}

std::int32_t ScanCard::inputLine() const {
    std::lock_guard lock(state_->mutex);
    return state_->inputLine;
}

std::vector<std::int32_t> ScanCard::lastStart() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastStart;
}

void ScanCard::setStatus(std::uint32_t command, std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->statuses[command] = status;
}

void ScanCard::setScanning(bool scanning) {
    std::lock_guard lock(state_->mutex);
    state_->running = scanning;
}

void ScanCard::setDropsScanningQuestion(bool drops) {
    std::lock_guard lock(state_->mutex);
    state_->dropsQuestion = drops;
}

void ScanCard::refuse(bool State::*flag, std::uint32_t command, bool refuses) {
    std::lock_guard lock(state_->mutex);
    (*state_).*flag = refuses;
    state_->statuses[command] = refuses ? kCardRefusal : 0;
}

void ScanCard::setRefusesAbort(bool refuses) {
    refuse(&State::refusesAbort, kAbort, refuses);
}

void ScanCard::setRefusesClear(bool refuses) {
    refuse(&State::refusesClear, kClear, refuses);
}

void ScanCard::setRefusesScanningQuestion(bool refuses) {
    refuse(&State::refusesQuestion, kScanning, refuses);
}

void ScanCard::setRefusesStart(bool refuses) {
    refuse(&State::refusesStart, kStart, refuses);
}

void ScanCard::setDropsTrigger(bool drops) {
    std::lock_guard lock(state_->mutex);
    state_->dropsTrigger = drops;
}

void ScanCard::setRefusesTrigger(bool refuses) {
    refuse(&State::refusesTrigger, kSoftwareTrigger, refuses);
}

void ScanCard::setRunsListAgain(bool again) {
    std::lock_guard lock(state_->mutex);
    state_->runsAgain = again;
}

void ScanCard::setResetKeepsScan(bool keeps) {
    std::lock_guard lock(state_->mutex);
    state_->resetKeepsScan = keeps;
}

void ScanCard::setKeepScanning(bool keep) {
    std::lock_guard lock(state_->mutex);
    state_->keepScanning = keep;
}

void ScanCard::setInOrderWaits(bool inOrder) {
    std::lock_guard lock(state_->mutex);
    state_->inOrderWaits = inOrder;
}

} // namespace emulator
