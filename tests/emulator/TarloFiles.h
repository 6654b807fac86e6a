#pragma once
// Files in the storage of emulated Tarlo cards, kept per card slot and served at one node of a
// TarloEmulator over the file commands: 6 opens a file of a slot for reading, 7 delivers its next
// block (never more bytes than asked for, unless an overrun is set), 9 closes it. Each connection
// has its own open file per node, as each session reaches the host through nodes of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/TarloEmulator.h"

namespace emulator {

class TarloFiles {
public:
    TarloFiles();

    void addFile(int slot, const std::string& name, std::string content);
    // Answers the file commands at the node of nodeSlot (a host's own node is slot 0). The store
    // stays alive as long as the emulator holds its hooks.
    void serve(TarloEmulator& emulator, int nodeSlot = 0);

    // The reads from now on answer with this status and no data (0 serves data again).
    void failReadsWith(std::int32_t status);
    // The status close answers with.
    void setCloseStatus(std::int32_t status);
    // Bytes a read delivers beyond the bytes asked for, as a faulty card would.
    void setOverrun(std::size_t bytes);

    // The data bytes each read delivered, in order.
    std::vector<std::size_t> readSizes() const;
    // Whether a file is open at the node of nodeSlot, on any connection.
    bool isOpen(int nodeSlot = 0) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace emulator
