#pragma once
// A read-only stream buffer over a file kept in a Tarlo card's own storage. The file is fetched in
// blocks of at most kBlockSize bytes, one read command per block, straight into the buffer.
#include <memory>
#include <streambuf>
#include <string>

struct TarloClient;

namespace utils {

class flashbuf : public std::streambuf {
public:
    static constexpr int kBlockSize = 8192;

    flashbuf() = default;
    ~flashbuf() override;
    flashbuf(const flashbuf&) = delete;
    flashbuf& operator=(const flashbuf&) = delete;

    // Asks the card behind the node to open the file for reading; the card stores files per slot,
    // named by slotNumber modulo 100. Returns this once the card confirmed, null otherwise (the
    // buffer then stays closed).
    flashbuf* open(TarloClient* client, int node, int slotNumber, const std::string& fileName);

    // Frees the buffer and asks the card to close the file. Returns this when the card confirmed,
    // null otherwise. Either way nothing more is read: later reads give end of file.
    flashbuf* close();

    bool is_open() const { return open_; }

protected:
    int_type underflow() override;
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    TarloClient* client_ = nullptr;
    int node_ = -1;
    bool open_ = false;
    std::unique_ptr<char[]> buffer_;
};

} // namespace utils
