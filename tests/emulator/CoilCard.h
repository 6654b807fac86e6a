#pragma once
// The relay side of an emulated card: its coil words with read-back and confidence, debounce,
// relay odometers and stored relay states, served over Tarlo at one slot of a TarloEmulator or
// under "switch/" of an HttpCard. Tests can make the read-back lie (a stuck coil, a lost confidence
// bit) and the card fail its replies, and read what the driver wrote.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "emulator/CardRefusal.h"
#include "emulator/HttpCard.h"
#include "emulator/TarloEmulator.h"

namespace emulator {

struct CoilWrite {
    std::uint32_t first = 0;
    std::vector<std::uint32_t> words;
};

// A Tarlo card's own parallel port, by board number: what the driver last wrote and the lines it reads.
struct CardPort {
    std::int32_t output = 0;
    std::int32_t outputEnableMask = 0;
    std::int32_t input = 0;
};

class CoilCard {
public:
    // A card of `wordCount` coil words, all 0.
    explicit CoilCard(std::size_t wordCount);

    // Answers the coil, debounce, odometer, stored-state and parallel-port commands at that slot.
    void serve(TarloEmulator& emulator, int slot);
    // Answers "switch/coil_states", "switch/conf_states", "switch/is_debounced", "switch/wait_for_debounce",
    // "switch/odometers/<n>" and "switch/states/<id>/state" of the card.
    void serve(HttpCard& card);

    std::vector<std::uint32_t> words() const;
    void setWords(std::vector<std::uint32_t> words);
    // The relays take these coil words as the card's own scan drives them: every closing counts on
    // its odometer, and it is no write of the driver.
    void drive(const std::vector<std::uint32_t>& words);
    // Every coil write, in order (an object-protocol write is one write of the whole image from 0).
    std::vector<CoilWrite> writes() const;
    void clearWrites();
    int debounceWaits() const;

    // The read-back of word i is XORed with `flip` (relays that do not follow their coils).
    void setReadbackFault(std::size_t word, std::uint32_t flip);
    // The confidence of word i is XORed with `flip` (a coil whose drive cannot be confirmed).
    void setConfidenceFault(std::size_t word, std::uint32_t flip);
    // Confidence bits of word i come inverted, as on cards whose read-back is inverted.
    void setReadbackInverted(std::size_t word, std::uint32_t bits);

    // Status of the next replies to coil writes, read-backs and debounce waits (Tarlo).
    void setWriteStatus(std::int32_t status);
    // Plays a card that refuses every coil write (the Tarlo write, "switch/coil_states"), as
    // CardRefusal.h says: its relays stay as they are, and the write is not counted among writes().
    void setRefusesWrites(bool refuses);
    void setReadStatus(std::int32_t status);
    void setDebounce(std::int32_t status, bool debounced);

    // Each closing of a coil (0 to 1), by a write or a scan step, counts one; odometers can also be
    // set and read directly.
    std::int32_t odometer(std::uint32_t bit) const;
    void setOdometer(std::uint32_t bit, std::int32_t value);
    // An odometer read answers with at most this many values (negative: no limit).
    void limitOdometerReply(int values);
    void setStoredState(std::int32_t id, std::vector<std::uint32_t> words);

    // The parallel ports of a Tarlo card (object-protocol ports are plain values of the card).
    CardPort port(std::int32_t board) const;
    void setPortInput(std::int32_t board, std::int32_t value);
    // Status of the next replies to port commands.
    void setPortStatus(std::int32_t status);
    // The items the next replies to port writes carry in place of their status alone (the write
    // itself still follows the port status); no items: a reply without a data frame.
    void setPortWriteReply(std::vector<std::int32_t> items);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace emulator
