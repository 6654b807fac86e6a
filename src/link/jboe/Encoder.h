#pragma once
// Writes one jboe::Object tree as an object-protocol body into whatever buffer space the transport
// offers, stopping at any byte and resuming there on the next call; the body is never assembled whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/jboe/Object.h"

namespace jboe {

class Encoder {
public:
    // Starts a new body for root, which must stay alive and unchanged until write returns 0.
    void reset(const Object& root);
    // Bytes written (at most capacity); 0 once the body is complete; -1 when the tree changed
    // under the encoder so that it cannot go on.
    std::ptrdiff_t write(void* buffer, std::size_t capacity);

private:
    struct Frame {
        const Object* value;
        std::size_t index = 0;                    // next element of an array
        Object::Members::const_iterator member{}; // next member of an object
        bool opened = false;
        bool keyWritten = false;
    };

    static std::uint64_t payloadBits(const Object& number);
    template <class T>
    static std::size_t storePayloads(Object::Array::const_iterator element, std::size_t count, std::uint8_t* out);
    static std::size_t storeRunPayloads(ObjectType kind, Object::Array::const_iterator element, std::size_t count,
                                        std::uint8_t* out);
    std::size_t writePlainArray(const Object::Array& elements, std::uint8_t* out, std::size_t room) const;
    // Stages the next piece of the body, or writes a lone bracket or a whole plain array straight
    // into out; the bytes written there, -1 when the body is complete.
    std::ptrdiff_t advance(std::uint8_t* out, std::size_t room);
    void stageElement(const Object& value);
    void stageScalar(const Object& value);
    void stageNumber(const Object& value);
    void stageFill(unsigned target, unsigned modulus);
    void stageByte(std::uint8_t byte) { pending_[pendingEnd_++] = byte; }
    void stage64(std::uint64_t bits);
    void startText(const std::string& text, bool isKey);
    void stageChunkHeader();

    std::vector<Frame> stack_;
    std::uint64_t position_ = 0; // bytes handed out since the start of the body

    // Tags, fill, count or length bytes and one payload, waiting for room.
    std::array<std::uint8_t, 24> pending_{};
    std::size_t pendingBegin_ = 0;
    std::size_t pendingEnd_ = 0;

    // The string or key in hand.
    const std::string* text_ = nullptr;
    std::size_t textOffset_ = 0;
    std::size_t chunkEnd_ = 0;
    bool textIsKey_ = false;

    // The run in hand: elements [runNext_, runEnd_) of runArray_.
    const Object* runArray_ = nullptr;
    std::size_t runNext_ = 0;
    std::size_t runEnd_ = 0;
    ObjectType runKind_ = ObjectType::undefined;
};

} // namespace jboe
