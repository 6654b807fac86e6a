/*
 * Carries relay requests from a parsed list to coil bits or to the cards. Setting relays changes
 * the commanded image and then has the injected writer send it; states come from the read image,
 * refreshed first unless simulating; odometers are exchanged with the cards directly. A card is
 * reached either by a Tarlo command and its reply or by a value path on the object link. Tarlo
 * outcomes are collected and raised at the end, so a caller may get an exception after other cards
 * have already been changed.
 */
#include "switch/relays/RelayOperations.h"

#include <algorithm>
#include <utility>

#include "core/frame/CardFailure.h"
#include "link/errors/CommonErrorCodes.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/coils/TarloExchange.h"
#include "switch/relays/RelayList.h"

namespace {

// Each reply is awaited under the bitwise complement of its request's code, so one constant serves
// both directions.
constexpr std::uint32_t kReadOdometers = 0x1002E;
constexpr std::uint32_t kWriteOdometer = 0x1002F;
constexpr std::uint32_t kReadStoredState = 0x10021;
constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;

[[noreturn]] void raise(const CoilContext& context, ErrorCode code) {
    throw InternalException(code, context.errors.formatMessage(code));
}

// Coil bit b of the image; false for a word the image does not have.
bool bitSet(const CoilStateBits& image, std::int32_t b, bool& exists) {
    // Bit 37 is bit 5 of word 1. A negative b becomes a huge word number here, but the b >= 0 test
    // below refuses it before the image is indexed.
    const auto word = static_cast<std::uint32_t>(b) / 32;
    exists = b >= 0 && word < image.words.size();
    return exists && ((image.words[word] >> (static_cast<std::uint32_t>(b) % 32)) & 1u);
}

// A definite state needs coil and complement to differ: coil 1 with complement 0 is closed, coil 0
// with complement 1 is open, and two equal bits are indeterminate.
std::int32_t stateOf(const CoilStateBits& image, const RelayCoilRef& ref) {
    bool coilExists = false;
    const bool c = bitSet(image, ref.coil, coilExists);
    if (!coilExists) return ZeltoSwitchRelayStateIndeterminate;
    bool complementExists = false;
    const bool k = ref.complement >= 0 ? bitSet(image, ref.complement, complementExists) : false;
    // Without a complement bit to read, the inverse of the coil stands in, so such a relay comes
    // out as closed or open.
    const bool complement = complementExists ? k : !c;
    if (c && !complement) return ZeltoSwitchRelayStateCommandedClosed;
    if (!c && complement) return ZeltoSwitchRelayStateCommandedOpen;
    return ZeltoSwitchRelayStateIndeterminate;
}

} // namespace

RelayOperations::RelayOperations(const CoilContext& context, std::function<void()> writeCoils,
                                 ReadCoils readCoils)
    : context_(context), writeCoils_(std::move(writeCoils)), readCoils_(std::move(readCoils)) {}

// The whole list is parsed before any bit changes, so an unknown name leaves the image as it was.
// The bits of all relays are gathered first and sent by one write; where two entries touch the
// same bit, the later one decides it.
void RelayOperations::SetRelays(const std::string& list, bool close) {
    const RelayList parsed = parseRelayList(list, context_);
    for (const RelayCoilRef& ref : parsed.relays) {
        if (ref.module < 0 || ref.coil < 0) raise(context_, E_ZELTOSWITCH_INTERNAL_NULL_POINTER);
        CoilStateBits& image = coilStateAt(context_.images.commanded, ref.module);
        image.SetBit(static_cast<std::uint32_t>(ref.coil), close);
        // The complement gets the opposite level; stateOf needs the two to differ to report a
        // definite state.
        if (ref.complement >= 0) image.SetBit(static_cast<std::uint32_t>(ref.complement), !close);
    }
    writeCoils_();
}

std::vector<std::int32_t> RelayOperations::GetRelayStates(const std::string& list) {
    const RelayList parsed = parseRelayList(list, context_);
    std::vector<std::int32_t> states(parsed.relays.size(), ZeltoSwitchRelayStateIndeterminate);
    // Only the cards of the relays listed are asked: a card that is gone fails a read of its own
    // relays, never one of another card's.
    if (!context_.simulate) {
        std::set<std::int32_t> modules;
        for (const RelayCoilRef& ref : parsed.relays)
            modules.insert(ref.module);
        readCoils_(modules);
    }
    // Taken only after the refresh, so the states reflect what the cards have just returned.
    const auto& read = context_.readImage();
    for (std::size_t i = 0; i < parsed.relays.size(); ++i) {
        const RelayCoilRef& ref = parsed.relays[i];
        if (ref.module >= 0 && static_cast<std::size_t>(ref.module) < read.size() && ref.coil >= 0)
            states[i] = stateOf(read[ref.module], ref);
    }
    return states;
}

// The count is checked after the query, so the cards may already have been read when it raises. An
// empty text gives no state and "K1,K2" gives two, and both are refused; "K1," gives one and
// passes.
std::int32_t RelayOperations::GetRelayState(const std::string& name) {
    const std::vector<std::int32_t> states = GetRelayStates(name);
    if (states.size() != 1) raise(context_, E_ZELTOSWITCH_INVALID_RELAY_TO_QUERY);
    return states.front();
}

// Counts are placed by list position, so a relay listed twice gets its count in both places.
// Simulation answers zeros, but only after the list has been parsed, so unknown names still raise.
std::vector<std::int32_t> RelayOperations::GetOdometers(const std::string& list) {
    const RelayList parsed = parseRelayList(list, context_);
    std::vector<std::int32_t> counts(parsed.relays.size(), 0);
    if (context_.simulate) return counts;
    KeptCardFailure failure;
    for (const ModuleEntry& module : context_.modules) {
        // A card with no listed relay has no entry in these maps and is not asked.
        const auto low = parsed.lowest.find(module.moduleIndex);
        const auto high = parsed.highest.find(module.moduleIndex);
        if (low == parsed.lowest.end() || high == parsed.highest.end()) continue;
        std::int32_t lo = low->second;
        if (lo < 0 || high->second < lo) continue;
        if (module.transport != kTransportTarlo) {
            // On this route each listed relay is read by itself, under a path that ends in its
            // coil bit: coil 5 is "odometers/5".
            for (std::size_t i = 0; i < parsed.relays.size(); ++i) {
                if (parsed.relays[i].module != module.moduleIndex) continue;
                runForCard(module.slot, [&] {
                    jboe::Object value;
                    context_.link.getValue(module.path + "odometers/" + std::to_string(parsed.relays[i].coil),
                                           value);
                    counts[i] = value.asInt();
                });
            }
            continue;
        }
        // One request covers the bit range of every listed relay of the card.
        TarloClient* client = context_.link.getTarloClient();
        // With coils 4 and 9 listed and no complements, lo is 4 and n is 6, and the count of coil
        // 9 is found at index 5 of the reply. Complement bits can widen the range, but only coil
        // counts are returned.
        std::int32_t n = high->second - lo + 1;
        // The last argument matches the number of items the format moves: a %4 is one item, and a
        // %a4 is two, a count and a data pointer.
        const int sent = tarloItemsFailure(
            tarloSendCommand(client, module.tarloNode, kReadOdometers, "%4 %4", &lo, &n), 2);
        std::int32_t status = 0;
        TarloWords values;
        int node = module.tarloNode;
        const int received = tarloItemsFailure(
            tarloReceiveReply(client, &node, ~kReadOdometers, "%4 %a4", &status, &values.count, &values.data),
            3);
        failure.keep(module.slot, tarloOutcome(sent, received, status));
        for (std::size_t i = 0; i < parsed.relays.size(); ++i) {
            // The offset alone is not enough, since relays of other cards may have coils in the
            // same range. A reply shorter than asked leaves the counts it lacks at 0.
            const std::int32_t j = parsed.relays[i].coil - lo;
            if (parsed.relays[i].module == module.moduleIndex && j >= 0 && j < values.size())
                counts[i] = static_cast<std::int32_t>(values.at(j));
        }
    }
    // Raising here discards the counts of the other cards too; the caller gets a full list or
    // none.
    failure.raiseIfAny(context_.errors);
    return counts;
}

// Relays are written one at a time in list order, so for a relay listed twice the later value is
// sent last. Simulation stops after the list and the number of values have been checked, so those
// errors still raise there.
void RelayOperations::SetOdometers(const std::string& list, const std::vector<std::int32_t>& values) {
    const RelayList parsed = parseRelayList(list, context_);
    // Every listed relay needs its value; a short list is refused before anything is written.
    if (values.size() < parsed.relays.size())
        throw InternalException(kInvalidValue, context_.errors.formatMessage(
                                                   kInvalidValue, std::to_string(values.size()),
                                                   "ImpSwitchInstrumentSpecific::SetOdometers", "values"));
    if (context_.simulate) return;
    KeptCardFailure failure;
    for (std::size_t i = 0; i < parsed.relays.size(); ++i) {
        const RelayCoilRef& ref = parsed.relays[i];
        const auto module = std::find_if(context_.modules.begin(), context_.modules.end(),
                                         [&](const ModuleEntry& m) { return m.moduleIndex == ref.module; });
        if (module == context_.modules.end()) raise(context_, E_ZELTOSWITCH_INTERNAL_NULL_POINTER);
        if (module->transport != kTransportTarlo) {
            runForCard(module->slot, [&] {
                context_.link.putValue(module->path + "odometers/" + std::to_string(ref.coil),
                                       jboe::Object(values[i]));
            });
            continue;
        }
        TarloClient* client = context_.link.getTarloClient();
        std::int32_t bit = ref.coil;
        std::int32_t one = 1;
        std::int32_t value = values[i];
        // The %a4 item takes the address of an array pointer, so the single value is passed as an
        // array of length one.
        std::int32_t* array = &value;
        const int sent = tarloItemsFailure(
            tarloSendCommand(client, module->tarloNode, kWriteOdometer, "%4 %a4", &bit, &one, &array), 3);
        std::int32_t status = 0;
        int node = module->tarloNode;
        const int received =
            tarloItemsFailure(tarloReceiveReply(client, &node, ~kWriteOdometer, "%4", &status), 1);
        failure.keep(module->slot, tarloOutcome(sent, received, status));
    }
    failure.raiseIfAny(context_.errors);
}

void RelayOperations::LoadState(std::int32_t id) {
    // The states load into a copy, which becomes the commanded image only when no object-protocol
    // card failed: such a failure leaves nothing half loaded for a later write to send. A Tarlo card
    // that fails keeps its coils, the other cards are loaded and sent, and its status is raised last.
    std::vector<CoilStateBits> loaded = context_.images.commanded;
    KeptCardFailure failure;
    for (const ModuleEntry& module : context_.modules) {
        // The word count of the card's open image caps what is taken from a stored state: with n =
        // 2, a state of three words has its third dropped.
        const std::size_t n = coilStateAt(context_.images.open, module.moduleIndex).words.size();
        CoilStateBits& image = coilStateAt(loaded, module.moduleIndex);
        if (module.transport != kTransportTarlo) {
            runForCard(module.slot, [&] {
                jboe::Object state;
                context_.link.getValue(module.path + "states/" + std::to_string(id) + "/state", state);
                // When the state has fewer words than n, the remaining words keep the commanded
                // values they were copied with.
                const std::size_t count = std::min(state.size(), n);
                // Words are fetched as 64-bit numbers because one with its top bit set, such as
                // 2147483648, does not fit a signed 32-bit integer.
                for (std::size_t i = 0; i < count; ++i)
                    image.SetWord(static_cast<std::int32_t>(i),
                                  static_cast<std::uint32_t>(state.at(i).asInt64()));
            });
            continue;
        }
        TarloClient* client = context_.link.getTarloClient();
        std::int32_t stateId = id;
        const int sent = tarloItemsFailure(
            tarloSendCommand(client, module.tarloNode, kReadStoredState, "%4", &stateId), 1);
        std::int32_t status = 0;
        TarloWords words;
        int node = module.tarloNode;
        const int received = tarloItemsFailure(
            tarloReceiveReply(client, &node, ~kReadStoredState, "%4 %a4", &status, &words.count, &words.data),
            3);
        // Skipping the card here leaves its words in the copy as they were commanded before.
        if (const int outcome = tarloOutcome(sent, received, status); outcome != 0) {
            failure.keep(module.slot, outcome);
            continue;
        }
        image.SetWords(words.data, std::min(static_cast<std::size_t>(words.size()), n));
    }
    // The new image must be in place before the write, which is handed no words of its own.
    context_.images.StoreCommanded(std::move(loaded));
    writeCoils_();
    failure.raiseIfAny(context_.errors);
}
