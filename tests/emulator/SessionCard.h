#pragma once
// Emulated cards that serve a whole session from a module definition, as a session opened on them
// uses them: discovery, the definition and model, identity, coils and relay states, odometers,
// scans, the card self-test, reset and release, and (object protocol) the error queue. Tests and the
// card-emulator program set cards up through these, so that both serve the same cards.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "emulator/CardRefusal.h"
#include "emulator/CoilCard.h"
#include "emulator/DefinitionCard.h"
#include "emulator/DefinitionFacts.h"
#include "emulator/ErrorQueueCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/ScanCard.h"
#include "emulator/TarloEmulator.h"
#include "emulator/TarloFiles.h"

namespace emulator {

struct SessionCardSpec {
    SessionCardSpec(int slot, std::string definition, std::string model = {})
        : slot(slot), definition(std::move(definition)), model(std::move(model)) {}

    // The slot number the driver gives the card (mainframe × 100 + slot). A Tarlo card's mainframe
    // is its host's place in the resource name, so its slot is 1 to 99.
    int slot;
    std::string definition; // the main module definition text (not a template)
    std::string model;      // the model the card reports; empty: the one its definition names
    std::string serial;     // empty: "SN" and the slot number
    // Library files by name: a Tarlo card keeps them in its file storage (an object-protocol card
    // answers a library request with its main definition).
    std::map<std::string, std::string> libraries;
    // Set: the card fails its self-test with this text; else it passes.
    std::optional<std::string> selfTestFailure;
    // Set: the card never answers whether it scans (the question stays unanswered, its connection
    // open); it answers every other request.
    bool dropsScanningQuestion = false;
    // Set: the card never answers a software trigger and does not take it (its connection open).
    bool dropsTrigger = false;
    CardRefusals refuses; // what the card refuses (CardRefusal.h)
};

// The name of the object-protocol card that discovery gives the slot number: 103 is "slot1_3".
std::string objectCardName(int slot);

// One object-protocol card of an HttpEmulator.
class ObjectSessionCard {
public:
    // Raises std::runtime_error when the definition does not read or is a template.
    ObjectSessionCard(HttpEmulator& server, const SessionCardSpec& spec);

    HttpCard& card() { return card_; }
    CoilCard& coils() { return coils_; }
    ErrorQueueCard& errors() { return errors_; }
    ScanCard& scan() { return scan_; }

private:
    ObjectSessionCard(HttpEmulator& server, const SessionCardSpec& spec, const DefinitionFacts& facts);

    HttpCard& card_;
    CoilCard coils_;
    ErrorQueueCard errors_;
    ScanCard scan_;
};

// The cards at the slots of one Tarlo host; the host answers its own node's commands too. Add the
// cards before the host starts.
class TarloSessionCards {
public:
    explicit TarloSessionCards(TarloEmulator& host);

    // Raises std::runtime_error for a slot outside 1 to 99, a slot taken, or a definition that does
    // not read or is a template.
    void add(const SessionCardSpec& spec);
    CoilCard& coils(int slot) { return coils_.at(slot); }
    TarloDefinitionCard& card(int slot) { return cards_.at(slot); }
    ScanCard& scan(int slot) { return scans_.at(slot); }
    TarloFiles& files() { return files_; }

private:
    TarloEmulator& host_;
    TarloFiles files_;
    std::map<int, TarloDefinitionCard> cards_;
    std::map<int, CoilCard> coils_;
    std::map<int, ScanCard> scans_;
};

} // namespace emulator
