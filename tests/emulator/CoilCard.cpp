/*
 * Emulates a relay card whose coils are 32-bit words, reachable over Tarlo and over the object
 * protocol at once. The two serve methods register hooks that hold the same State, so a write on
 * one form is seen by reads on the other, and by the test through the accessors. Accepted writes
 * are recorded and counted on the odometers; reads mix in the faults a test has set. One mutex
 * guards the state: hooks and accessors take it, while State's helpers drive, write, readback and
 * confidence rely on the caller holding it.
 */
#include "emulator/CoilCard.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "emulator/TarloPayload.h"

namespace emulator {

namespace {

// A code needs a case in State::tarlo and an entry in the Tarlo serve list. Without the entry its
// requests do not reach the hook; without the case they fall into the default branch and are
// handled as port writes.
constexpr std::uint32_t kWriteCoils = 0x1002A;
constexpr std::uint32_t kReadCoils = 0x1002B;
constexpr std::uint32_t kIsDebounced = 0x10003;
constexpr std::uint32_t kWaitDebounce = 0x10004;
constexpr std::uint32_t kReadOdometers = 0x1002E;
constexpr std::uint32_t kWriteOdometer = 0x1002F;
constexpr std::uint32_t kReadStoredState = 0x10021;
constexpr std::uint32_t kPortReadData = 0x10019;
constexpr std::uint32_t kPortData = 0x1001A;
constexpr std::uint32_t kPortReadMask = 0x1001B;
constexpr std::uint32_t kPortMask = 0x1001C;

// A %a4 item of a request.
std::vector<std::uint32_t> wordArray(TarloPayloadReader& in) {
    // The count is the sender's word. The loop stops as soon as the reader fails, so a count
    // larger than the payload ends early; callers that must reject it check in.ok() afterwards.
    const std::uint32_t n = in.u32();
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < n && in.ok(); ++i)
        out.push_back(in.u32());
    return out;
}

TarloPayload& wordItem(TarloPayload& out, const std::vector<std::uint32_t>& words) {
    return out.array(static_cast<std::uint32_t>(words.size()),
                     std::vector<std::uint64_t>(words.begin(), words.end()), 4);
}

// Words go out as signed 32-bit numbers: 0xFFFFFFFF is sent as -1. The coil_states write casts
// back to unsigned, so the same number sent in restores all 32 bits.
jboe::Object intArray(const std::vector<std::uint32_t>& words) {
    jboe::Object array;
    array.resize(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        array[i] = jboe::Object(static_cast<std::int64_t>(static_cast<std::int32_t>(words[i])));
    return array;
}

std::string storedStatePath(std::int32_t id) {
    return "switch/states/" + std::to_string(id) + "/state";
}

} // namespace

// Held by shared pointer from the card and from the registered hooks, so a hook still works after
// the CoilCard object is gone.
struct CoilCard::State {
    mutable std::mutex mutex;
    std::vector<std::uint32_t> words;
    // This and the next two are masks of bits to flip, indexed by word. They may be shorter than
    // words; at() reads the missing ones as 0, which flips nothing.
    std::vector<std::uint32_t> readbackFault;
    std::vector<std::uint32_t> confidenceFault;
    std::vector<std::uint32_t> inverted;
    // Holds the writes as sent, including words that drive drops because the card has no such
    // coils. Refused writes are not recorded.
    std::vector<CoilWrite> writes;
    std::map<std::uint32_t, std::int32_t> odometers;
    std::map<std::int32_t, std::vector<std::uint32_t>> storedStates;
    std::map<std::int32_t, CardPort> ports;
    std::int32_t portStatus = 0;
    // Unset: a port write is answered with portStatus. Empty: with a reply that carries no
    // payload. Otherwise: with these items in place of the status.
    std::optional<std::vector<std::int32_t>> portWriteReply;
    // Set by the object-protocol serve and not owned; that card must still exist when
    // setStoredState is called.
    HttpCard* http = nullptr;
    int odometerLimit = -1;
    int debounceWaits = 0;
    std::int32_t writeStatus = 0;
    bool refusesWrites = false; // the object protocol's refusal; over Tarlo it is writeStatus
    std::int32_t readStatus = 0;
    std::int32_t debounceStatus = 0;
    bool debounced = true;

    static std::uint32_t at(const std::vector<std::uint32_t>& v, std::size_t i) {
        return i < v.size() ? v[i] : 0;
    }

    // Words beyond the card's coils are dropped, as the card has no such coils. Every relay that
    // closes counts on its odometer, whoever drives it.
    void drive(std::uint32_t first, const std::vector<std::uint32_t>& in) {
        for (std::size_t i = 0; i < in.size() && first + i < words.size(); ++i) {
            // Bits that go from open to closed. With 0101 stored and 0110 sent this is 0010, so
            // just bit 1 counts; bit 2 was closed already and bit 0 opens without counting.
            const std::uint32_t closed = in[i] & ~words[first + i];
            // Relay numbers run through all words: bit 1 of word 2 is odometer 65.
            for (int b = 0; b < 32; ++b)
                if (closed & (1u << b)) ++odometers[static_cast<std::uint32_t>((first + i) * 32 + b)];
            words[first + i] = in[i];
        }
    }
    void write(std::uint32_t first, const std::vector<std::uint32_t>& in) {
        writes.push_back({first, in});
        drive(first, in);
    }
    // Stops at the card's last word, so a request may get fewer words than it asked for: on a
    // two-word card, first 1 and count 4 give one word. A stored 0101 with fault mask 0001 reads
    // 0100.
    std::vector<std::uint32_t> readback(std::size_t first, std::size_t count) const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = first; i < first + count && i < words.size(); ++i)
            out.push_back(words[i] ^ at(readbackFault, i));
        return out;
    }
    // Flips twice, by inverted and by confidenceFault. A stored 01 inverted by 11 gives 10, and a
    // fault of 10 makes it 00. A bit set in both masks comes out as stored.
    std::vector<std::uint32_t> confidence(std::size_t first, std::size_t count) const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = first; i < first + count && i < words.size(); ++i)
            out.push_back((words[i] ^ at(inverted, i)) ^ at(confidenceFault, i));
        return out;
    }
    static void put(std::vector<std::uint32_t>& v, std::size_t i, std::uint32_t value) {
        if (v.size() <= i) v.resize(i + 1);
        v[i] = value;
    }

    TarloReply tarlo(const TarloRequest& request) {
        TarloPayloadReader in(request.payload);
        std::lock_guard lock(mutex);
        switch (request.code) {
        case kWriteCoils: {
            in.u8();
            const std::uint32_t first = in.u32();
            const auto data = wordArray(in);
            // A short payload or leftover bytes refuse the request before anything is changed.
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            // A status set by the test refuses the write: coils, odometers and the record stay as
            // they were.
            if (writeStatus == 0) write(first, data);
            return TarloReply::status(writeStatus);
        }
        case kReadCoils: {
            in.u8();
            const std::uint32_t first = in.u32();
            const std::uint32_t count = in.u32();
            in.u8();
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            TarloPayload out;
            out.i32(readStatus);
            wordItem(out, readback(first, count));
            wordItem(out, confidence(first, count));
            return TarloReply{out, true, false};
        }
        case kIsDebounced:
            return TarloReply{TarloPayload().i32(debounceStatus).i32(debounced ? 1 : 0), true, false};
        case kWaitDebounce:
            ++debounceWaits;
            return TarloReply{TarloPayload().i32(debounceStatus).i32(debounced ? 1 : 0), true, false};
        case kReadOdometers: {
            const std::uint32_t lo = in.u32();
            std::uint32_t n = in.u32();
            // With a limit of 10, a request for 32 counts is answered with 10, which lets a
            // client's handling of short replies be tested. A negative limit means none.
            if (odometerLimit >= 0) n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(odometerLimit));
            std::vector<std::uint32_t> values;
            for (std::uint32_t i = 0; i < n; ++i)
                values.push_back(static_cast<std::uint32_t>(odometers[lo + i]));
            TarloPayload out;
            out.i32(0);
            return TarloReply{wordItem(out, values), true, false};
        }
        case kWriteOdometer: {
            const std::uint32_t bit = in.u32();
            const auto values = wordArray(in);
            if (!in.ok() || values.size() != 1) return TarloReply::status(-1);
            odometers[bit] = static_cast<std::int32_t>(values[0]);
            return TarloReply::status(0);
        }
        case kReadStoredState: {
            const auto state = storedStates.find(in.i32());
            // An unknown state is refused with its status and no words.
            const bool known = state != storedStates.end();
            TarloPayload out;
            out.i32(known ? 0 : -1);
            return TarloReply{wordItem(out, known ? state->second : std::vector<std::uint32_t>{}), true,
                              false};
        }
        case kPortReadData:
        case kPortReadMask: {
            const std::int32_t board = in.i32();
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            const CardPort& port = ports[board];
            // The data read returns input, which setPortInput sets, and not the output a port
            // write stored.
            const std::int32_t value = request.code == kPortReadMask ? port.outputEnableMask : port.input;
            return TarloReply{TarloPayload().i32(portStatus).i32(value), true, false};
        }
        default: { // the port writes
            const std::int32_t board = in.i32();
            const std::int32_t value = in.i32();
            if (!in.ok() || in.left() != 0) return TarloReply::status(-1);
            // A non-zero port status leaves the port as it was, but the reply is still chosen
            // below.
            if (portStatus == 0)
                (request.code == kPortMask ? ports[board].outputEnableMask : ports[board].output) = value;
            if (!portWriteReply) return TarloReply::status(portStatus);
            if (portWriteReply->empty()) return TarloReply{{}, false, false};
            TarloPayload out;
            for (std::int32_t item : *portWriteReply)
                out.i32(item);
            return TarloReply{out, true, false};
        }
        }
    }
};

CoilCard::CoilCard(std::size_t wordCount) : state_(std::make_shared<State>()) {
    state_->words.assign(wordCount, 0);
}

void CoilCard::serve(TarloEmulator& emulator, int slot) {
    std::shared_ptr<State> state = state_;
    for (std::uint32_t code :
         {kWriteCoils, kReadCoils, kIsDebounced, kWaitDebounce, kReadOdometers, kWriteOdometer,
          kReadStoredState, kPortReadData, kPortData, kPortReadMask, kPortMask})
        emulator.setHook(slot, code, [state](const TarloRequest& r) { return state->tarlo(r); });
}

void CoilCard::serve(HttpCard& card) {
    std::shared_ptr<State> state = state_;
    // Copied under the lock and published after its release. Calling setValue with this state
    // locked would reverse the order the hooks use and could deadlock.
    std::map<std::int32_t, std::vector<std::uint32_t>> stored;
    {
        std::lock_guard lock(state->mutex);
        state->http = &card;
        stored = state->storedStates;
    }
    // The card's hooks lock the card before this state, so the card is never locked under it.
    for (const auto& [id, words] : stored)
        card.setValue(storedStatePath(id), intArray(words));
    // A whole-card write: the array starts at word 0, and the body is parsed before the state is
    // locked.
    card.onPut("switch/coil_states", [state](HttpCard&, const HttpRequest& r) {
        if (!r.body || r.body->type() != jboe::ObjectType::array) return HttpReply::empty(400);
        std::vector<std::uint32_t> in;
        for (std::size_t i = 0; i < r.body->size(); ++i)
            in.push_back(static_cast<std::uint32_t>(r.body->at(i).asInt64()));
        std::lock_guard lock(state->mutex);
        if (state->refusesWrites) return HttpReply::empty(kCardRefusalHttp);
        state->write(0, in);
        return HttpReply::empty(200);
    });
    card.onGet("switch/coil_states", [state](HttpCard&, const HttpRequest&) {
        std::lock_guard lock(state->mutex);
        return HttpReply::changing(intArray(state->readback(0, state->words.size())));
    });
    card.onGet("switch/conf_states", [state](HttpCard&, const HttpRequest&) {
        std::lock_guard lock(state->mutex);
        return HttpReply::changing(intArray(state->confidence(0, state->words.size())));
    });
    // Relays settle at once here; the flag is the card's own, so it goes out unkept.
    card.onGet("switch/is_debounced", [state](HttpCard&, const HttpRequest&) {
        std::lock_guard lock(state->mutex);
        return HttpReply::changing(jboe::Object(state->debounced));
    });
    card.onPut("switch/wait_for_debounce", [state](HttpCard&, const HttpRequest&) {
        std::lock_guard lock(state->mutex);
        ++state->debounceWaits;
        return HttpReply::empty(200);
    });
    // Two words give the paths 0 to 63. They are fixed here, so a later setWords with more words
    // adds none.
    const std::uint32_t coils = static_cast<std::uint32_t>(state->words.size() * 32);
    for (std::uint32_t bit = 0; bit < coils; ++bit) {
        const std::string path = "switch/odometers/" + std::to_string(bit);
        card.onGet(path, [state, bit](HttpCard&, const HttpRequest&) {
            std::lock_guard lock(state->mutex);
            return HttpReply::changing(jboe::Object(static_cast<std::int64_t>(state->odometers[bit])));
        });
        card.onPut(path, [state, bit](HttpCard&, const HttpRequest& r) {
            if (!r.body || r.body->type() != jboe::ObjectType::integer) return HttpReply::empty(400);
            std::lock_guard lock(state->mutex);
            state->odometers[bit] = static_cast<std::int32_t>(r.body->asInt64());
            return HttpReply::empty(200);
        });
    }
}

std::vector<std::uint32_t> CoilCard::words() const {
    std::lock_guard lock(state_->mutex);
    return state_->words;
}

// Replaces the words outright, including how many there are; unlike drive, it neither counts on
// the odometers nor drops surplus words.
void CoilCard::setWords(std::vector<std::uint32_t> words) {
    std::lock_guard lock(state_->mutex);
    state_->words = std::move(words);
}

std::vector<CoilWrite> CoilCard::writes() const {
    std::lock_guard lock(state_->mutex);
    return state_->writes;
}

void CoilCard::drive(const std::vector<std::uint32_t>& words) {
    std::lock_guard lock(state_->mutex);
    state_->drive(0, words);
}

void CoilCard::clearWrites() {
    std::lock_guard lock(state_->mutex);
    state_->writes.clear();
}

int CoilCard::debounceWaits() const {
    std::lock_guard lock(state_->mutex);
    return state_->debounceWaits;
}

void CoilCard::setReadbackFault(std::size_t word, std::uint32_t flip) {
    std::lock_guard lock(state_->mutex);
    State::put(state_->readbackFault, word, flip);
}

void CoilCard::setConfidenceFault(std::size_t word, std::uint32_t flip) {
    std::lock_guard lock(state_->mutex);
    State::put(state_->confidenceFault, word, flip);
}

// These bits act on the confidence words; readback does not use them.
void CoilCard::setReadbackInverted(std::size_t word, std::uint32_t bits) {
    std::lock_guard lock(state_->mutex);
    State::put(state_->inverted, word, bits);
}

void CoilCard::setWriteStatus(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->writeStatus = status;
}

// Sets the refusal for both forms at once. It overwrites writeStatus, so passing false also clears
// a status given by setWriteStatus.
void CoilCard::setRefusesWrites(bool refuses) {
    std::lock_guard lock(state_->mutex);
    state_->refusesWrites = refuses;
    state_->writeStatus = refuses ? kCardRefusal : 0;
}

void CoilCard::setReadStatus(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->readStatus = status;
}

void CoilCard::setDebounce(std::int32_t status, bool debounced) {
    std::lock_guard lock(state_->mutex);
    state_->debounceStatus = status;
    state_->debounced = debounced;
}

std::int32_t CoilCard::odometer(std::uint32_t bit) const {
    std::lock_guard lock(state_->mutex);
    // find leaves the map alone where [] would add an entry; a relay that never closed reads 0.
    const auto it = state_->odometers.find(bit);
    return it == state_->odometers.end() ? 0 : it->second;
}

void CoilCard::setOdometer(std::uint32_t bit, std::int32_t value) {
    std::lock_guard lock(state_->mutex);
    state_->odometers[bit] = value;
}

void CoilCard::limitOdometerReply(int values) {
    std::lock_guard lock(state_->mutex);
    state_->odometerLimit = values;
}

// Works before or after the object-protocol serve: the state is kept for Tarlo reads and for a
// later serve, and is published at once if a card is already known.
void CoilCard::setStoredState(std::int32_t id, std::vector<std::uint32_t> words) {
    HttpCard* http = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        state_->storedStates[id] = words;
        http = state_->http;
    }
    if (http) http->setValue(storedStatePath(id), intArray(words));
}

CardPort CoilCard::port(std::int32_t board) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->ports.find(board);
    return it == state_->ports.end() ? CardPort{} : it->second;
}

void CoilCard::setPortInput(std::int32_t board, std::int32_t value) {
    std::lock_guard lock(state_->mutex);
    state_->ports[board].input = value;
}

void CoilCard::setPortStatus(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->portStatus = status;
}

// An empty list is a setting of its own, and calling this with one does not go back to the unset
// case.
void CoilCard::setPortWriteReply(std::vector<std::int32_t> items) {
    std::lock_guard lock(state_->mutex);
    state_->portWriteReply = std::move(items);
}

} // namespace emulator
