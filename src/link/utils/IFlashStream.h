#pragma once
// The input stream over one card file; destroying it closes the file when it is still open.
#include <istream>
#include <string>

#include "link/utils/FlashBuf.h"

namespace utils {

class iflashstream : public std::istream {
public:
    iflashstream() : std::istream(&buf_) {}
    iflashstream(TarloClient* client, int node, int slotNumber, const std::string& fileName)
        : iflashstream() {
        open(client, node, slotNumber, fileName);
    }

    // Opens the card file; the stream is failed when the card did not confirm.
    void open(TarloClient* client, int node, int slotNumber, const std::string& fileName) {
        if (!buf_.open(client, node, slotNumber, fileName))
            setstate(std::ios_base::failbit);
        else
            clear();
    }
    // Closes the card file; the stream is failed when the card did not confirm.
    void close() {
        if (!buf_.close()) setstate(std::ios_base::failbit);
    }
    bool is_open() const { return buf_.is_open(); }
    flashbuf* rdbuf() const { return const_cast<flashbuf*>(&buf_); }

private:
    flashbuf buf_;
};

} // namespace utils
