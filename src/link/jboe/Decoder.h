#pragma once
// Rebuilds one jboe::Object tree from an object-protocol body as its bytes arrive, in pieces cut at
// any byte. Every malformed body, whatever a card or the network sends, ends in -1, never a throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/jboe/Object.h"

namespace jboe {

class Decoder {
public:
    // Containers nested deeper than this fail the body, so that no reply can make the recursive
    // copy, comparison or destruction of the tree exhaust the stack.
    static constexpr std::size_t maxDepth = 512;
    // Values of one body (every element, member value and the root). A decoded value takes several
    // times the bytes it arrives in, so without this bound an endless reply of one-byte elements
    // would grow memory by gigabytes before any size limit of the transport is reached.
    static constexpr std::size_t maxValues = std::size_t{1} << 20;

    // Starts a new body filling target, which must stay alive until decoding ends. The target is
    // overwritten as the value arrives, not cleared here.
    void reset(Object& target);
    // Bytes consumed: count while the value is incomplete, fewer when it ends inside the bytes
    // (the rest is not consumed), 0 once it is complete; -1 when the bytes form no valid body.
    std::ptrdiff_t feed(const void* bytes, std::size_t count);
    // The root value has fully arrived; a body that ends without it was truncated.
    bool complete() const noexcept { return step_ == Step::done; }

private:
    enum class Step { value, key, keyChunkTag, stringChunkTag, length, chunk, count, payload, done, failed };

    struct Frame {
        Object* target;
        bool isArray;
        std::size_t nextIndex = 0;
        Object* member = nullptr; // value of the member whose key came last
    };

    bool onValueTag(std::uint8_t byte);
    bool onKeyTag(std::uint8_t byte);
    bool open(bool isArray);
    void startNumbers(ObjectType kind, std::size_t count);
    void storeNumber(std::uint64_t bits);
    std::size_t storeRun(const std::uint8_t* in, std::size_t available);
    void storePayloads(const std::uint8_t* in, std::size_t numbers);
    static bool startsNumbers(std::uint8_t byte);
    std::size_t numbersInArray(const std::uint8_t* in, std::size_t available);
    void closeArray();
    // Overwrites count elements from element on with payloads of kind T; an element that already
    // holds a T, as one reused from the previous body of the same shape does, takes the bits in place,
    // any other takes the kind.
    template <class T>
    static void overwrite(Object::Array::iterator element, std::size_t count, const std::uint8_t* in);
    // Appends count elements made from payloads of kind T.
    template <class T> static void append(Object::Array& elements, std::size_t count, const std::uint8_t* in);
    void startText(bool isKey, bool lastChunk);
    void startChunk(bool last);
    void chunkDone();
    Object& slot();
    void valueDone();
    void trimOpenArrays();
    bool inArray() const { return !stack_.empty() && stack_.back().isArray; }
    // Counts values about to arrive; false once the body holds more than maxValues.
    bool admit(std::size_t count);

    Object* root_ = nullptr;
    std::vector<Frame> stack_;
    Step step_ = Step::failed;
    bool sawFill_ = false; // fill bytes since the current array element began
    std::size_t values_ = 0;

    // Numbers in hand: a plain one counts as a run of one.
    ObjectType numberKind_ = ObjectType::integer;
    std::size_t numbersLeft_ = 0;
    std::uint64_t accumulator_ = 0;
    unsigned accumulated_ = 0;

    // The string or key in hand.
    std::string text_;
    bool textIsKey_ = false;
    bool lastChunk_ = false;
    std::size_t chunkLeft_ = 0;
};

} // namespace jboe
