/*
 * Assembles session cards from a module definition: the facts read from it size the coils, the
 * scan side is built on those coils, and each part then registers its own replies with the server
 * or host. Both protocols share the helpers for model, serial and scripted faults. A definition is
 * checked before anything is registered for its card.
 */
#include "emulator/SessionCard.h"

#include <stdexcept>

#include "emulator/CardSelfTest.h"
#include "emulator/DefinitionFacts.h"
#include "emulator/IdentityCard.h"

namespace emulator {

namespace {

constexpr std::uint32_t kRelease = 0x7FFF0002;
constexpr std::int32_t kSwitchClass = 1;

// The facts of a definition a card can serve: a template's relay identifiers would have to come
// from a real card.
DefinitionFacts servableFacts(const SessionCardSpec& spec) {
    DefinitionFacts facts = readDefinitionFacts(spec.definition);
    if (facts.isTemplate)
        throw std::runtime_error("slot " + std::to_string(spec.slot) +
                                 ": a template definition needs the relay identifiers of a real card");
    return facts;
}

// An empty override falls back to the definition's model. Everything that reports a model goes
// through here, so a card's replies agree with each other.
std::string reportedModel(const SessionCardSpec& spec, const DefinitionFacts& facts) {
    return spec.model.empty() ? facts.model : spec.model;
}

// Without a given serial, slot 7 reports SN7, which keeps default serials distinct between slots.
std::string serialOf(const SessionCardSpec& spec) {
    return spec.serial.empty() ? "SN" + std::to_string(spec.slot) : spec.serial;
}

// Passes on every switch, the false ones too, so the spec alone decides the faults. The coil
// refusal goes to the coil side, the others to the scan side.
void playFaults(const SessionCardSpec& spec, ScanCard& scan, CoilCard& coils) {
    scan.setDropsScanningQuestion(spec.dropsScanningQuestion);
    scan.setRefusesAbort(spec.refuses.abort);
    scan.setRefusesStart(spec.refuses.start);
    scan.setDropsTrigger(spec.dropsTrigger);
    scan.setRefusesTrigger(spec.refuses.trigger);
    scan.setRefusesClear(spec.refuses.clear);
    scan.setRefusesScanningQuestion(spec.refuses.question);
    coils.setRefusesWrites(spec.refuses.coils);
}

} // namespace

// Nothing is padded, and a slot below 100 gets mainframe 0: 12 gives "slot0_12".
std::string objectCardName(int slot) {
    return "slot" + std::to_string(slot / 100) + "_" + std::to_string(slot % 100);
}

// The facts are an argument of the delegated constructor, so a definition that throws does so
// before addCard runs and no card is left on the server.
ObjectSessionCard::ObjectSessionCard(HttpEmulator& server, const SessionCardSpec& spec)
    : ObjectSessionCard(server, spec, servableFacts(spec)) {}

ObjectSessionCard::ObjectSessionCard(HttpEmulator& server, const SessionCardSpec& spec,
                                     const DefinitionFacts& facts)
    : card_(server.addCard(objectCardName(spec.slot))), coils_(facts.coilWords), errors_(card_),
      scan_(coils_) {
    ObjectIdentity identity;
    // A definition that names no manufacturer leaves the identity's default vendor in place.
    if (!facts.manufacturer.empty()) identity.vendor = facts.manufacturer;
    identity.model = reportedModel(spec, facts);
    identity.serial = serialOf(spec);
    setIdentity(card_, identity);
    serveDefinition(card_, spec.definition, reportedModel(spec, facts));
    coils_.serve(card_);
    scan_.serve(card_);
    playFaults(spec, scan_, coils_);
    serveCardSelfTest(card_, {spec.selfTestFailure});
}

// Slot 0 is the host's own node. The file storage is served once here and shared by the cards
// added later.
TarloSessionCards::TarloSessionCards(TarloEmulator& host) : host_(host) {
    answerFirmwareRevision(host_, 0, "1.0");
    files_.serve(host_);
}

void TarloSessionCards::add(const SessionCardSpec& spec) {
    if (spec.slot < 1 || spec.slot > 99)
        throw std::runtime_error("slot " + std::to_string(spec.slot) + ": a Tarlo card sits in slot 1 to 99");
    if (cards_.count(spec.slot)) throw std::runtime_error("slot " + std::to_string(spec.slot) + " is taken");
    // Reading the facts first means a bad definition throws before the host or the maps are
    // changed for this slot.
    const DefinitionFacts facts = servableFacts(spec);
    host_.setIdentify(spec.slot, 0, kSwitchClass);
    // References into a std::map stay valid when later slots are added, so this one can be used
    // for the rest of the setup.
    CoilCard& coils = coils_.emplace(spec.slot, facts.coilWords).first->second;
    coils.serve(host_, spec.slot);
    ScanCard& scan = scans_.emplace(spec.slot, ScanCard(coils)).first->second;
    scan.serve(host_, spec.slot);
    playFaults(spec, scan, coils);
    serveCardSelfTest(host_, spec.slot, {spec.selfTestFailure});
    // The reset is the scan side's, which stops the card's scan with it.
    host_.setHook(spec.slot, kRelease, [](const TarloRequest&) { return TarloReply::status(0); });
    // Builds the card in place in the map from references to the host and the shared files, so
    // neither is copied.
    TarloDefinitionCard& card = cards_
                                    .emplace(std::piecewise_construct, std::forward_as_tuple(spec.slot),
                                             std::forward_as_tuple(host_, files_, spec.slot))
                                    .first->second;
    // The model query answers the serial first and the model second.
    card.setModel(serialOf(spec), reportedModel(spec, facts));
    card.addFile("moduleDefinition.dcf", spec.definition);
    for (const auto& [name, content] : spec.libraries)
        card.addFile(name, content);
}

} // namespace emulator
