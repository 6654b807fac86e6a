#pragma once
// Builds and reads the payloads of Tarlo data frames in the emulator: big-endian items written by
// hand, independent of the driver's own packer, so that both cannot share the same mistake.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

class TarloPayload {
public:
    TarloPayload& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    TarloPayload& u16(std::uint16_t v) { return be(v, 2); }
    TarloPayload& u32(std::uint32_t v) { return be(v, 4); }
    TarloPayload& i32(std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); }
    TarloPayload& u64(std::uint64_t v) { return be(v, 8); }
    TarloPayload& raw(const std::vector<std::uint8_t>& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    // An array item: the 32-bit count, then the elements of `size` bytes each.
    TarloPayload& array(std::uint32_t count, const std::vector<std::uint64_t>& elements, int size) {
        u32(count);
        for (auto e : elements)
            size == 1 ? u8(static_cast<std::uint8_t>(e)) : be(e, size);
        return *this;
    }
    TarloPayload& bytesArray(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    operator std::vector<std::uint8_t>() const { return bytes_; }

private:
    TarloPayload& be(std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// Reads big-endian items of a request payload; reading past the end gives 0 and clears ok().
class TarloPayloadReader {
public:
    explicit TarloPayloadReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(be(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(be(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(be(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64() { return be(8); }
    // A %a1 item.
    std::vector<std::uint8_t> bytesArray() {
        std::uint32_t n = u32();
        if (!ok_ || n > bytes_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::vector<std::uint8_t> out(bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
        pos_ += n;
        return out;
    }
    bool ok() const { return ok_; }
    std::size_t left() const { return bytes_.size() - pos_; }

private:
    std::uint64_t be(int size) {
        if (!ok_ || bytes_.size() - pos_ < static_cast<std::size_t>(size)) {
            ok_ = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | bytes_[pos_++];
        return v;
    }
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace emulator
