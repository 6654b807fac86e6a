/*
 * Answers identity questions about the connected cards by merging two sources into one text.
 * Object-protocol cards are read with one group request whose results are matched to cards by
 * position, while Tarlo cards get a command and a reply each. Both passes hand their results to
 * callbacks, which mostly fill a SlotMap keyed by slot number; serial numbers are simply appended
 * to a string. Nothing is cached between calls, and an error thrown in a pass discards the partly
 * filled answer.
 */
#include "core/identity/InstrumentIdentity.h"

#include <stdexcept>

#include "core/identity/SlotMap.h"
#include "core/identity/TarloTextArray.h"
#include "core/session/ImpZeltoInherent.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"

namespace {

constexpr ErrorCode kInconsistent = E_ZELTOSWITCH_VIRTUAL_INSTRUMENT_NOT_CONSISTENT;
// The command also decides how tarloPass works: this one goes to the nodes in hostNodes and brings
// one text, while kModuleIdentity goes to tarloNodes and brings two, the serial number and then
// the model.
constexpr std::uint32_t kFirmwareRevision = 0x1;
constexpr std::uint32_t kModuleIdentity = 0x7FFF0005;

// A member of the card's map must be a text; anything else (or a text JSON cannot hold) fails.
void storeText(SlotMap& map, std::int32_t slot, const std::string& text) {
    // The exception type does not matter to the caller: this runs inside objectPass, which turns
    // any failure into the inconsistent-cards error.
    if (!map.setText(slot, text)) throw std::invalid_argument("text not storable");
}

} // namespace

// Only a reference is kept, so the core must outlive this object.
InstrumentIdentity::InstrumentIdentity(ImpZeltoInherent& core) : core_(core) {}

bool InstrumentIdentity::simulating() const {
    return core_.options.Simulate;
}

// An object-protocol card is one in cardPaths that is missing from tarloCards. True also implies
// that the client manager exists, which objectResults relies on when it dereferences it.
bool InstrumentIdentity::hasObjectCards() const {
    const ClientManager* link = core_.clientManager.get();
    if (link == nullptr) return false;
    for (const std::string& card : link->cardPaths)
        if (link->tarloCards.count(card) == 0) return true;
    return false;
}

bool InstrumentIdentity::hasTarloCards() const {
    return core_.clientManager != nullptr && !core_.clientManager->tarloCards.empty();
}

// A card without a record gets slot 0, so several such cards share the member "0" of a SlotMap and
// the last text wins.
std::int32_t InstrumentIdentity::slotOf(const std::string& cardPath) const {
    const auto& records = core_.clientManager->cardTable;
    const auto record = records.find(cardPath);
    return record == records.end() ? 0 : record->second.slotNumber;
}

InternalException InstrumentIdentity::inconsistent() const {
    return InternalException(kInconsistent, core_.errorManager().formatMessage(kInconsistent));
}

void InstrumentIdentity::objectResults(const std::string& key, const ObjectConversion& convert) {
    ClientManager& link = *core_.clientManager;
    ObjectList results;
    link.getGroupKey(link.commonGroup, key, results);

    // The "common/" group holds the object-protocol cards in card-list order: result i is theirs.
    PathList cards;
    // Leaving out the Tarlo cards keeps the positions aligned. With cards A, T, B and T on Tarlo,
    // the list is A, B, and result 1 belongs to B, not T.
    for (const std::string& card : link.cardPaths)
        if (link.tarloCards.count(card) == 0) cards.push_back(card);
    // Fewer results than cards is accepted: the cards at the end of the list then get no entry.
    if (results.size() > cards.size()) throw inconsistent();
    for (std::size_t i = 0; i < results.size(); ++i)
        convert(results[i], slotOf(cards[i]));
}

void InstrumentIdentity::objectPass(const std::string& key, const ObjectConversion& convert) {
    objectResults(key, [&](const jboe::Object& result, std::int32_t slot) {
        // Only the conversion is wrapped; an error from the group read itself passes through
        // unchanged.
        try {
            convert(result, slot);
        } catch (...) {
            throw inconsistent();
        }
    });
}

// An earlier failure stays in force through later successes and is replaced only by a newer one.
// If card 1 fails with X, card 2 succeeds and card 3 fails with Y, card 2's reply is not used and
// Y is raised.
void InstrumentIdentity::tarloPass(std::uint32_t command, const ReplyUse& use) {
    ClientManager& link = *core_.clientManager;
    TarloClient* client = link.getTarloClient();
    const bool identity = command == kModuleIdentity;
    const auto& nodes = identity ? link.tarloNodes : link.hostNodes;
    // The expected item count is the status plus a count and a data pointer for each text: 1 + 2 +
    // 2 = 5 for the identity, 1 + 2 = 3 for the firmware revision.
    const int fullCount = identity ? 5 : 3;

    ErrorCode failure = 0;
    for (const std::string& card : link.cardPaths) {
        if (link.tarloCards.count(card) == 0) continue;
        const auto entry = nodes.find(card);
        // A copy, because the receive is given its address; the node table stays unchanged. A card
        // without an entry uses -1.
        int node = entry == nodes.end() ? -1 : entry->second;

        const int sent = tarloSendCommand(client, node, command, "");
        // A clean send carries the earlier failure forward, so that a good reply cannot clear it.
        const ErrorCode sendResult = sent < 0   ? sent
                                     : sent > 0 ? ErrorCode{TARLO_ARGUMENT_MISMATCH}
                                                : failure;

        std::int32_t status = 0;
        TarloTextArray first;
        TarloTextArray second;
        // The reply is awaited under the bitwise complement of the command: 0x7FFF0005 is answered
        // as 0x8000FFFA. The receive is attempted even when the send failed.
        const int items = identity ? tarloReceiveReply(client, &node, ~command, "%4 %a1 %a1", &status,
                                                       &first.count, &first.data, &second.count, &second.data)
                                   : tarloReceiveReply(client, &node, ~command, "%4 %a1", &status,
                                                       &first.count, &first.data);
        // Zero items is no mismatch in itself: status decides, and the texts may then be absent.
        // Another count short of the full one is a mismatch.
        const ErrorCode replyResult = items < 0 ? items
                                      : (items == 0 || items == fullCount)
                                          ? status
                                          : ErrorCode{TARLO_ARGUMENT_MISMATCH};

        // The reply's error outranks the send's error, which in turn outranks that of an earlier
        // card.
        failure = replyResult != 0 ? replyResult : sendResult;
        if (failure == 0) use(card, ReplyTexts{first.text(), second.text()});
    }
    if (failure != 0) core_.errorManager().throwFormatted(failure);
}

void InstrumentIdentity::setForTarloCards(SlotMap& map, const std::string& text) {
    const ClientManager& link = *core_.clientManager;
    for (const std::string& card : link.cardPaths)
        if (link.tarloCards.count(card) != 0) map.setText(slotOf(card), text);
}

std::string InstrumentIdentity::firmwareRevision() {
    if (simulating()) return kSimulatedText;
    SlotMap map;
    if (hasObjectCards())
        objectPass("version",
                   [&](const jboe::Object& r, std::int32_t slot) { storeText(map, slot, r.asStringRef()); });
    // Every card of one host gets that host's revision.
    if (hasTarloCards())
        tarloPass(kFirmwareRevision, [&](const std::string& card, const ReplyTexts& texts) {
            // A successful reply without a text still gives the card a member, with an empty text.
            map.setText(slotOf(card), texts.first.value_or(""));
        });
    return map.text();
}

std::string InstrumentIdentity::manufacturer(const SlotTexts& definitionManufacturers,
                                             const std::string& vendor) {
    // The format depends on the session: without object-protocol cards, or without a client
    // manager, the result is a list such as "(101)A, (105)B"; otherwise it is JSON text.
    if (!hasObjectCards()) return modelListText(definitionManufacturers);
    SlotMap map;
    objectPass("vendor",
               [&](const jboe::Object& r, std::int32_t slot) { storeText(map, slot, r.asStringRef()); });
    setForTarloCards(map, vendor);
    return map.text();
}

std::string InstrumentIdentity::model(const SlotTexts& definitionModels, const SlotTexts& fallbackModels) {
    if (!hasObjectCards()) return modelListText(definitionModels);
    SlotMap map;
    objectPass("model",
               [&](const jboe::Object& r, std::int32_t slot) { storeText(map, slot, r.asStringRef()); });
    if (hasTarloCards())
        tarloPass(kModuleIdentity, [&](const std::string& card, const ReplyTexts& texts) {
            const std::int32_t slot = slotOf(card);
            // A missing text and an empty one both lead to the fallback; a slot without a fallback
            // gets an empty text.
            if (texts.second && !texts.second->empty()) {
                map.setText(slot, *texts.second);
            } else {
                const auto fallback = fallbackModels.find(slot);
                map.setText(slot, fallback == fallbackModels.end() ? std::string() : fallback->second);
            }
        });
    return map.text();
}

std::string InstrumentIdentity::serialNumbers() {
    if (simulating()) return kSimulatedText;
    std::string serials;
    // Bypasses objectPass, so a serial that is no text raises its own conversion failure instead
    // of the inconsistent-cards error.
    if (hasObjectCards()) {
        ClientManager& link = *core_.clientManager;
        ObjectList results;
        link.getGroupKey(link.commonGroup, "serial", results);
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (i > 0) serials += ",";
            serials += results[i].asStringRef();
        }
    }
    if (hasTarloCards())
        tarloPass(kModuleIdentity, [&](const std::string&, const ReplyTexts& texts) {
            // Object-protocol serials come first, then the Tarlo ones: "A", "B" and a Tarlo "T"
            // give "A,B,T". A Tarlo card without a serial still adds the comma when something
            // precedes it.
            if (!serials.empty()) serials += ",";
            if (texts.first) serials += *texts.first;
        });
    return serials;
}

std::string InstrumentIdentity::hardwareRevisions() {
    if (simulating()) return kSimulatedText;
    SlotMap map;
    // A revision is a text or an object of texts, one per component; a component that is no text
    // leaves as the conversion failure it is, anything else makes the cards inconsistent.
    if (hasObjectCards())
        objectResults("hardware_revision", [&](const jboe::Object& r, std::int32_t slot) {
            if (r.type() == jboe::ObjectType::string) {
                if (!map.setText(slot, r.asStringRef())) throw inconsistent();
                return;
            }
            if (r.type() != jboe::ObjectType::object) throw inconsistent();
            // The std::map orders the components by name, whatever order the card sent them in: b,
            // a is stored as a, b.
            std::map<std::string, std::string> texts;
            for (auto member = r.membersBegin(); member != r.membersEnd(); ++member)
                texts[member->first] = member->second.asStringRef();
            if (!map.setTexts(slot, texts)) throw inconsistent();
        });
    setForTarloCards(map, "Cannot query from instrument");
    return map.text();
}
