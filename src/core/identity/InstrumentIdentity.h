#pragma once
// The identity of the connected cards, read afresh at every call: firmware revisions,
// manufacturers, models, serial numbers and hardware revisions. Object-protocol cards are read
// through the "common/" group; Tarlo cards are asked one after the other, every card even after a
// failure, and the last failure is raised after the last card.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "link/device/ClientManager.h"
#include "link/errors/InternalException.h"

class ImpZeltoInherent;
class SlotMap;

using SlotTexts = std::map<std::int32_t, std::string>;

class InstrumentIdentity {
public:
    explicit InstrumentIdentity(ImpZeltoInherent& core);

    std::string firmwareRevision();
    // definitionManufacturers: what the module definitions name, reported when no card speaks the
    // object protocol. vendor: the name given to the Tarlo cards of a mixed session.
    std::string manufacturer(const SlotTexts& definitionManufacturers, const std::string& vendor);
    // definitionModels: reported when no card speaks the object protocol. fallbackModels: the model
    // of a Tarlo card in a mixed session whose identity reply names none.
    std::string model(const SlotTexts& definitionModels, const SlotTexts& fallbackModels);
    // Joined with ","; the object-protocol cards' serials are not paired with cards.
    std::string serialNumbers();
    std::string hardwareRevisions();

    static constexpr const char* kSimulatedText = "Not available while simulating";

private:
    struct ReplyTexts {
        std::optional<std::string> first;
        std::optional<std::string> second;
    };
    using ObjectConversion = std::function<void(const jboe::Object& result, std::int32_t slot)>;
    using ReplyUse = std::function<void(const std::string& cardPath, const ReplyTexts& texts)>;

    bool simulating() const;
    bool hasObjectCards() const;
    bool hasTarloCards() const;
    std::int32_t slotOf(const std::string& cardPath) const;
    // Reads the key under "common/" of every object-protocol card and hands each result with its
    // card's slot to the conversion; more results than cards report the cards as inconsistent.
    void objectResults(const std::string& key, const ObjectConversion& convert);
    // objectResults, where any failure of the conversion reports the cards as inconsistent.
    void objectPass(const std::string& key, const ObjectConversion& convert);
    // 0x80044050 with its text.
    InternalException inconsistent() const;
    // Sends the command without arguments to every Tarlo card (to its host's node for the
    // firmware revision) and hands on each reply that succeeded while no card had failed.
    void tarloPass(std::uint32_t command, const ReplyUse& use);
    // Gives every Tarlo card the same text; nothing is sent.
    void setForTarloCards(SlotMap& map, const std::string& text);

    ImpZeltoInherent& core_;
};
